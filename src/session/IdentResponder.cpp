/*
 * Carries one ident exchange from start to end on a single socket, which first listens and then
 * becomes the connection it accepted. Start opens the port, OnConnectionRequest screens the
 * caller, OnDataArrival gathers bytes in query_ until a line feed comes, and Answer compares the
 * asked ports with those of the server connection at that moment. Stop then closes the socket, so
 * a further lookup needs another Start.
 */
#include "session/IdentResponder.h"

#include <QRegularExpression>

#include "platform/Notifier.h"
#include "platform/TextCodec.h"
#include "session/AppLog.h"
#include "session/General.h"

IdentResponder::IdentResponder(const TcpSocket& serverConnection, const Settings& settings,
                               AppLog& log, Notifier& notifier, quint16 port,
                               const QHostAddress& address)
    : serverConnection_(serverConnection), settings_(settings), log_(log), notifier_(notifier) {
    identWinsock_.SetLocalPort(port);
    identWinsock_.ListenAddress = address;
    connect(&identWinsock_, &TcpSocket::ConnectionRequest, this,
            &IdentResponder::OnConnectionRequest);
    connect(&identWinsock_, &TcpSocket::DataArrival, this, &IdentResponder::OnDataArrival);
    connect(&identWinsock_, &TcpSocket::Error, this, &IdentResponder::OnError);
}

void IdentResponder::Start() {
    const int error = Listen();
    // Only a changed result is logged: in use, in use, 0, in use gives two log lines, because the
    // success in between resets the remembered error.
    if (error != 0 && error != lastListenError_) {
        log_.AddToLog(error == TcpSocket::kAddressInUse ? QStringLiteral("Ident port in use")
                                                        : QStringLiteral("Ident port unavailable"));
    }
    lastListenError_ = error;
}

void IdentResponder::Stop() {
    identWinsock_.Close();
    query_.clear();
}

int IdentResponder::Listen() {
    query_.clear();
    return identWinsock_.Listen();
}

// Mapped IPv4 addresses count as equal to plain ones, since a socket listening for both families
// may report an IPv4 caller in IPv6 form. With no server address known, nobody matches.
bool IdentResponder::FromServer(const QHostAddress& address) const {
    const QHostAddress server = serverConnection_.PeerAddress();
    return !server.isNull() && address.isEqual(server, QHostAddress::ConvertV4MappedToIPv4);
}

void IdentResponder::OnConnectionRequest() {
    // Checked before the Close below, so that this method gives up listening only for the server's
    // own request.
    if (!FromServer(identWinsock_.PeerAddress())) {
        identWinsock_.RefusePending();
        return;
    }
    // Closing stops the listening; the request is then taken over on this same socket.
    if (identWinsock_.State() != TcpSocket::sckClosed) {
        identWinsock_.Close();
    }
    if (!identWinsock_.Accept()) {
        const QString reason = identWinsock_.LastErrorText();
        ShowError(reason.isEmpty() ? QStringLiteral("The ident connection could not be accepted")
                                   : reason);
    }
}

void IdentResponder::OnDataArrival() {
    query_ += identWinsock_.GetData();
    const qsizetype end = query_.indexOf('\n');
    // A query may arrive in pieces: 1000 bytes without a line feed still wait for more, 1001 end
    // the lookup unanswered.
    if (end < 0 && query_.size() <= kLongestQuery) {
        return;
    }
    const QString answer = end < 0 ? QString() : Answer(QString::fromLatin1(query_.left(end)));
    if (!answer.isEmpty()) {
        identWinsock_.SendData(WireLine(answer));
    }
    Stop();
}

// "<port on our side>, <port on the server's side>": the IRC connection's pair is answered with
// the nick setting, any other with no user; a line that names no pair gets no answer.
QString IdentResponder::Answer(const QString& query) const {
    // The trailing blanks allowed here also take in the CR left before the line feed, and five
    // digits at most keep toInt from overflowing.
    static const QRegularExpression pair(QStringLiteral("^\\s*(\\d{1,5})\\s*,\\s*(\\d{1,5})\\s*$"));
    const QRegularExpressionMatch asked = pair.match(query);
    if (!asked.hasMatch()) {
        return {};
    }
    const int ours = asked.captured(1).toInt();
    const int theirs = asked.captured(2).toInt();
    const QString ports = QStringLiteral(" %1, %2 : ").arg(ours).arg(theirs);
    if (ours != serverConnection_.LocalPort() || theirs != serverConnection_.RemotePort) {
        return ports + QStringLiteral("ERROR : NO-USER");
    }
    return ports + QStringLiteral("USERID : UNIX : ") + settings_.nick;
}

void IdentResponder::OnError(int number, const QString& description) {
    ShowError(QStringLiteral("Error #") + QString::number(number) + QStringLiteral("\r\n") +
              description);
}

void IdentResponder::ShowError(const QString& text) {
    notifier_.MessageBox(text, MessageIcon::Information, QStringLiteral("Error"));
}
