/*
 * Runs a client over real sockets and keeps their traffic for tests to search. The constructor
 * gives the environment a socket factory, and the sockets it makes share one WireRecord. Each
 * socket decides at Connect, by its remote port, whether its bytes are kept whole as server
 * traffic or only counted. The query methods then search the record, the server window or the log.
 */
#include "support/RealClient.h"

#include "support/TestCertificates.h"
#include "support/TestEnvironment.h"
#include "support/TestProfile.h"

namespace {

// A real socket that notes in the record what it carries: everything on the connection to the
// server's port, and only the byte count on any other (a DCC transfer).
class RecordingSocket final : public TcpSocket {
public:
    RecordingSocket(WireRecord& record, quint16 serverPort)
        : record_(record), serverPort_(serverPort) {}

    void Connect() override {
        // RemotePort must be set before this call, since the choice made here steers all later
        // recording. A connection to another port gets its counter at once, so one that brings
        // nothing still has an entry of 0.
        toServer_ = RemotePort == serverPort_;
        if (!toServer_) {
            record_.dccConnectionBytes.push_back(0);
            // An index, not a pointer, because a later push_back can move the elements. With two
            // entries already there, the new one gets index 2.
            dccConnection_ = record_.dccConnectionBytes.size() - 1;
        }
        TcpSocket::Connect();
    }
    void SendData(const QByteArray& bytes) override {
        if (toServer_ && State() == sckConnected) {
            record_.sentToServer += bytes;
        }
        TcpSocket::SendData(bytes);
    }
    QByteArray GetData(qint64 maxBytes = -1) override {
        QByteArray bytes = TcpSocket::GetData(maxBytes);
        if (toServer_) {
            record_.receivedFromServer += bytes;
        } else if (dccConnection_ < record_.dccConnectionBytes.size()) {
            record_.dccConnectionBytes[dccConnection_] += bytes.size();
        }
        return bytes;
    }

    qint64 Read(char* data, qint64 maxBytes) override {
        const qint64 read = TcpSocket::Read(data, maxBytes);
        if (!toServer_ && dccConnection_ < record_.dccConnectionBytes.size()) {
            record_.dccConnectionBytes[dccConnection_] += read;
        }
        return read;
    }

private:
    WireRecord& record_;
    const quint16 serverPort_;
    bool toServer_ = false;
    // Until Connect sets it, the largest size_t fails the bound checks above, so nothing is
    // counted.
    size_t dccConnection_ = static_cast<size_t>(-1);
};

QStringList LinesWith(const QByteArray& bytes, const QString& text) {
    QStringList found;
    // The piece after the last newline is searched too, so a line that has only partly arrived can
    // match.
    for (const QByteArray& line : bytes.split('\n')) {
        const QString decoded = QString::fromUtf8(line).trimmed();
        if (decoded.contains(text)) {
            found << decoded;
        }
    }
    return found;
}

}  // namespace

QStringList WireRecord::ReceivedLinesWith(const QString& text) const {
    return LinesWith(receivedFromServer, text);
}

QStringList WireRecord::SentLinesWith(const QString& text) const {
    return LinesWith(sentToServer, text);
}

RealClient::RealClient(const QString& nick, quint16 port, const QString& channel,
                       const QString& dataFolder, const QString& downloadFolder)
    : environment_(
          clock, notifier, sounds,
          {
              .dataFolder = dataFolder.isEmpty() ? dataDir.path() : dataFolder,
              .downloadFolder = downloadFolder.isEmpty() ? downloadDir.path() : downloadFolder,
              .makeRealSocket =
                  [this, port, authorities = TestCertificates::AuthorityFromEnvironment()] {
                      auto socket = std::make_unique<RecordingSocket>(wire, port);
                      socket->Tls.extraAuthorities = authorities;
                      return socket;
                  },
              .webHost = kWebHost,
          }),
      client(std::make_unique<Client>(environment_.Build())) {
    StartUpWithoutVersionCheck(*client);
    TestProfile profile;
    profile.nick = nick;
    profile.server = QStringLiteral("127.0.0.1");
    profile.version = client->general.AppVersionText;
    profile.commandpause = 200;
    profile.channels = {channel};
    ApplyTestProfile(*client, profile);
    // Set after the profile is applied, so that the given port is the one that stays.
    client->general.Settings.port = port;
}

bool RealClient::ServerWindowHas(const QString& text) const {
    for (const QString& line : client->log.ServerWindowLines()) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

bool RealClient::LogHas(const QString& text) const {
    for (const QString& line : client->view.LogList.Items()) {
        // Skips the six characters of the time and compares the rest whole: "12:34 Ready" matches
        // "Ready" but not "Read".
        if (line.mid(6) == text) {
            return true;
        }
    }
    return false;
}

QString RealClient::LogText() const {
    return client->view.LogList.Items().join('\n');
}
