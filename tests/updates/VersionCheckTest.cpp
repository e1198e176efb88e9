#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "client/Client.h"
#include "platform/Clock.h"
#include "session/AppLog.h"
#include "session/General.h"
#include "session/MainViewState.h"
#include "session/ProductNames.h"
#include "support/QtPrinters.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingSoundPlayer.h"
#include "support/TestClient.h"
#include "support/TestEnvironment.h"
#include "updates/VersionCheck.h"

namespace {

constexpr int kWaitMs = 5000;

// A web host on 127.0.0.1 that gives every request the same reply and notes the request lines.
class HttpResponder {
public:
    HttpResponder() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { Serve(); });
    }
    QString Host() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    int status = 200;
    QByteArray body;
    QStringList requests;

private:
    void Serve() {
        while (QTcpSocket* peer = server_.nextPendingConnection()) {
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer] { Answer(*peer); });
            QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        }
    }
    void Answer(QTcpSocket& peer) {
        QByteArray& request = received_[&peer];
        request += peer.readAll();
        // A TLS handshake is no request: the connection ends, as at a host without TLS.
        if (request.startsWith('\x16')) {
            peer.abort();
            return;
        }
        if (!request.contains("\r\n\r\n")) {
            return;
        }
        requests << QString::fromLatin1(request.left(request.indexOf("\r\n")));
        peer.write("HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        peer.disconnectFromHost();
    }
    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> received_;
};

// A loopback port that refuses connections for as long as this lives: bound, never listening.
struct RefusingPort {
    RefusingPort() { holder.bind(QHostAddress::LocalHost, 0); }
    QString Host() const { return QStringLiteral("http://127.0.0.1:%1").arg(holder.localPort()); }
    QTcpSocket holder;
};

QStringList Messages(const MainViewState& view) {
    QStringList messages;
    for (const QString& line : view.LogList.Items()) {
        messages << line.mid(6);
    }
    return messages;
}

QString Notice(const HttpResponder& host) {
    return "New version of Gleaner available at " + host.Host() + "/gleaner/";
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

}  // namespace

class VersionCheckTest : public ::testing::Test {
protected:
    VersionCheckTest() {
        SetProductNames(general);
        general.DataFolder = dataDir.path();
        general.Settings.checkfornewversion = 1;
    }
    // Runs the check on the given host; false when it does not end in time.
    bool Check(const QString& host) {
        WebAddresses web(host);
        VersionCheck check(general, log, web);
        QSignalSpy finished(&check, &VersionCheck::CheckFinished);
        check.CheckForNewVersion();
        return !finished.isEmpty() || finished.wait(kWaitMs);
    }
    void PutVersionFile(const QByteArray& bytes) {
        QFile file(VersionFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString VersionFile() const { return dataDir.path() + "/version.txt"; }

    QTemporaryDir dataDir;
    General general;
    MainViewState view;
    ManualClock clock;
    AppLog log{view, view, clock};
    HttpResponder http;
};

TEST_F(VersionCheckTest, NoticeOnlyForAnotherVersionOfTheProduct) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        bool notice;
        // Stored byte for byte: only a successful reply of a sensible size is.
        bool stored;
    };
    const Case cases[] = {
        {"the same version", 200, "Gleaner v2.0.0\r\n", false, true},
        {"the same in other letter case", 200, "GLEANER V2.0.0\r\n", true, true},
        {"a newer one", 200, "Gleaner v2.1.0\r\nDownload it now\r\n", true, true},
        {"an older one, blanks around", 200, "   Gleaner v1.9.0   \n", true, true},
        {"a comma ends the field", 200, "Gleaner v2.0.0, Gleaner v3.0.0\r\n", false, true},
        {"quotes are dropped", 200, "\"Gleaner v2.0.0\",\"notes\"\r\n", false, true},
        {"quotes around another", 200, "\"Gleaner v2.0.1, beta\"\r\n", true, true},
        {"without the product name", 200, "<html>Moved</html>\r\n", false, true},
        {"an empty file", 200, "", false, true},
        {"another success", 203, "Gleaner v2.0.1\r\n", true, true},
        {"not found", 404, "Gleaner v9.0.0\r\n", false, false},
        {"server error", 500, "Gleaner v9.0.0\r\n", false, false},
        {"as long as a version file may be", 200,
         "Gleaner v9.0.0\r\n" + QByteArray(VersionCheck::kLongestBody - 16, 'x'), true, true},
        {"too long to be a version file", 200,
         "Gleaner v9.0.0\r\n" + QByteArray(VersionCheck::kLongestBody, 'x'), false, false},
    };
    for (const Case& c : cases) {
        http.status = c.status;
        http.body = c.body;
        http.requests.clear();
        view.LogList.Clear();
        ASSERT_TRUE(Check(http.Host())) << c.name;
        EXPECT_EQ(http.requests, QStringList{"GET /gleaner/version.txt HTTP/1.1"}) << c.name;
        EXPECT_EQ(Messages(view), c.notice ? QStringList{Notice(http)} : QStringList{}) << c.name;
        EXPECT_EQ(Contents(VersionFile()), c.stored ? c.body : QByteArray("(none)")) << c.name;
    }
}

TEST_F(VersionCheckTest, AFailedDownloadLeavesNoFileFromAnEarlierRun) {
    RefusingPort refusing;
    QString tls = http.Host();
    tls.replace("http://", "https://");
    const std::pair<const char*, QString> hosts[] = {
        {"not found", http.Host()},
        {"connection refused", refusing.Host()},
        {"a host without TLS, asked over TLS", tls},
    };
    http.status = 404;
    for (const auto& [name, host] : hosts) {
        PutVersionFile("Gleaner v9.9.9\r\n");
        view.LogList.Clear();
        ASSERT_TRUE(Check(host)) << name;
        EXPECT_FALSE(QFile::exists(VersionFile())) << name;
        EXPECT_TRUE(Messages(view).isEmpty()) << name;
    }
    EXPECT_EQ(http.requests.size(), 1) << "nothing is asked in plain text once TLS fails";
}

TEST_F(VersionCheckTest, WhenNotCheckedNothingIsAskedOrWritten) {
    http.body = "Gleaner v9.9.9\r\n";
    PutVersionFile("kept\r\n");
    for (const std::int16_t value : {std::int16_t(0), std::int16_t(2)}) {
        general.Settings.checkfornewversion = value;
        WebAddresses web(http.Host());
        VersionCheck check(general, log, web);
        check.CheckForNewVersion();
        EXPECT_EQ(check.Downloads(), 0) << value;
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(http.requests.isEmpty());
    EXPECT_EQ(Contents(VersionFile()), "kept\r\n");
    EXPECT_TRUE(Messages(view).isEmpty());
}

TEST_F(VersionCheckTest, OnlyWebAddressesAreFetched) {
    PutVersionFile("Gleaner v9.9.9\r\n");
    for (const QString& host : {QString(), QStringLiteral("file://") + dataDir.path()}) {
        ASSERT_TRUE(Check(host)) << host.toStdString();
        EXPECT_FALSE(QFile::exists(VersionFile())) << host.toStdString();
    }
    EXPECT_TRUE(Messages(view).isEmpty());
}

// The client starts the check shortly after start-up, once, on the host it was given; the QUIT
// line names the same host.
TEST(VersionCheckStartUpTest, RunsOnceShortlyAfterStartUpOnTheClientsHost) {
    HttpResponder http;
    http.body = "Gleaner v2.0.1\r\n";
    QTemporaryDir dataDir;
    const SystemClock clock;
    RecordingNotifier notifier;
    RecordingSoundPlayer sounds;
    TestEnvironment environment(clock, notifier, sounds,
                                {.dataFolder = dataDir.path(), .webHost = http.Host()});
    Client client(environment.Build());
    QSignalSpy finished(&client.versionCheck, &VersionCheck::CheckFinished);
    client.StartUp();  // the default profile has the check on
    const QTimer& timer = client.versionCheck.VersionCheckTimer();
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 500);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(http.requests.size(), 1);
    EXPECT_TRUE(Messages(client.view).contains(Notice(http)));
    const QString webPage = http.Host() + "/gleaner/";
    EXPECT_EQ(client.web.WebPage(), webPage);
    client.general.Settings.version = client.general.AppVersionText;
    EXPECT_EQ(client.exitSequence.QuitLine(), "QUIT :Gleaner v2.0.0 - " + webPage);
}
