#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "client/Client.h"
#include "platform/Clock.h"
#include "support/Peers.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingSoundPlayer.h"
#include "support/TestClient.h"
#include "support/TestEnvironment.h"
#include "support/TestProfile.h"

namespace {

constexpr int kWaitMs = 5000;

// An ident lookup as a server makes it: connect to the responder on 127.0.0.1 and ask.
struct IdentQuery {
    explicit IdentQuery(quint16 port) { socket.connectToHost(QHostAddress::LocalHost, port); }
    bool WaitConnected() {
        return WaitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; },
                         kWaitMs);
    }
    // Sends the question and waits for one answer line; empty when none comes.
    QByteArray Ask(const QByteArray& question) {
        socket.write(question);
        if (!WaitUntil([this] { return socket.canReadLine(); }, kWaitMs)) {
            return {};
        }
        return socket.readLine();
    }
    QTcpSocket socket;
};

}  // namespace

class IdentResponderTest : public ::testing::Test {
protected:
    IdentResponderTest() {
        client.ApplyTestSettings();   // nick "Tester", port 6667
        client.ConnectAndRegister();  // the scripted connection's local port is 1025
    }
    TestClient client;
};

// One query per connection: the IRC connection's pair is answered with the nick setting, another
// pair has no user of ours, a line without a pair no answer; then the responder closes and
// listens no more until the next connect starts it.
TEST_F(IdentResponderTest, AnswersOneQueryForTheIrcConnectionThenCloses) {
    // A random nickname is in use; ident still names the nick setting.
    client->general.CurrentNick = QStringLiteral("abcd-efgh");
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"1025, 6667\r\n", " 1025, 6667 : USERID : UNIX : Tester\r\n"},
        {" 1025 ,6667 \n", " 1025, 6667 : USERID : UNIX : Tester\r\n"},
        {"40000, 113\r\n", " 40000, 113 : ERROR : NO-USER\r\n"},
        {"1025, 6668\r\n", " 1025, 6668 : ERROR : NO-USER\r\n"},
        {"who are you?\r\n", ""},
    };
    for (const auto& [question, answer] : cases) {
        SCOPED_TRACE(question.toStdString());
        client->ident.Start();
        ASSERT_EQ(client->ident.State(), TcpSocket::sckListening);
        IdentQuery query(client->ident.LocalPort());
        ASSERT_TRUE(query.WaitConnected());
        query.socket.write(question);
        EXPECT_TRUE(WaitUntil(
            [&query] { return query.socket.state() == QAbstractSocket::UnconnectedState; },
            kWaitMs))
            << "closed after its one answer";
        EXPECT_EQ(query.socket.readAll(), answer);
        EXPECT_EQ(client->ident.State(), TcpSocket::sckClosed) << "and listening no more";
    }
    EXPECT_TRUE(client.notifier.shown.empty());
}

// Only the server the client connects to may ask: anyone else is closed on unanswered, and the
// server can still ask after them.
TEST_F(IdentResponderTest, AStrangersConnectionIsRefused) {
    client.socket->peerAddress = QHostAddress(QStringLiteral("192.0.2.1"));
    const quint16 port = client->ident.LocalPort();
    IdentQuery stranger(port);
    stranger.socket.write("1025, 6667\r\n");
    EXPECT_TRUE(WaitUntil(
        [&stranger] { return stranger.socket.state() == QAbstractSocket::UnconnectedState; },
        kWaitMs));
    EXPECT_FALSE(stranger.socket.canReadLine());
    EXPECT_EQ(client->ident.State(), TcpSocket::sckListening);

    client.socket->peerAddress = QHostAddress(QHostAddress::LocalHost);
    IdentQuery server(port);
    ASSERT_TRUE(server.WaitConnected());
    EXPECT_EQ(server.Ask("1025, 6667\r\n"), " 1025, 6667 : USERID : UNIX : Tester\r\n");
}

TEST(IdentWindowTest, ListensOnlyWhileAConnectionRegisters) {
    TestClient client;
    client.ApplyTestSettings();
    EXPECT_EQ(client->ident.State(), TcpSocket::sckClosed) << "not before a connect";
    client.ConnectAndRegister();
    EXPECT_EQ(client->ident.State(), TcpSocket::sckListening);
    client.Feed(QStringLiteral(":irc.test 001 Tester :Welcome to the network Tester"));
    EXPECT_EQ(client->ident.State(), TcpSocket::sckClosed) << "registered";

    client->link.ConnectButtonClick();  // disconnects
    client.ConnectAndRegister();
    EXPECT_EQ(client->ident.State(), TcpSocket::sckListening);
    client->link.ConnectButtonClick();
    EXPECT_EQ(client->ident.State(), TcpSocket::sckClosed) << "disconnected before registering";
}

TEST_F(IdentResponderTest, SocketErrorsShowAMessageBox) {
    client->ident.OnError(10054, QStringLiteral("Connection reset by peer"));
    ASSERT_EQ(client.notifier.shown.size(), 1u);
    EXPECT_EQ(client.notifier.shown[0].text, "Error #10054\r\nConnection reset by peer");
    EXPECT_EQ(client.notifier.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(client.notifier.shown[0].title, "Error");
}

TEST(IdentStartUpTest, APortInUseIsLoggedOnceAndTheClientGoesOn) {
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir dataDir;
    ManualClock clock;
    RecordingNotifier notifier;
    RecordingSoundPlayer sounds;
    TestEnvironment environment(clock, notifier, sounds,
                                {.dataFolder = dataDir.path(), .identPort = holder.serverPort()});
    Client client(environment.Build());
    client.StartUp();
    const auto messages = [&client] {
        QStringList lines;
        for (const QString& line : client.view.LogList.Items()) {
            lines << line.mid(6);
        }
        return lines;
    };
    EXPECT_EQ(messages(), QStringList({"Choose a server and a nickname in Preferences, then press "
                                       "Connect"}))
        << "ident waits for a connect";
    // The steps after it ran: the default profile was written and loaded.
    EXPECT_EQ(client.general.CurrentIniFile, "Default EFNet.ini");
    EXPECT_EQ(client.view.Caption.Text(), client.general.AppVersionText + " - Default EFNet");

    // Each connect tries the port again; the same failure is logged once.
    ApplyTestProfile(client, TestProfile{});
    for (int attempt = 0; attempt < 2; ++attempt) {
        client.link.ConnectButtonClick();
        EXPECT_EQ(client.ident.State(), TcpSocket::sckClosed);
        EXPECT_EQ(messages().filter("Ident port").size(), 1);
        client.link.ConnectButtonClick();
    }
    EXPECT_EQ(messages().filter("Ident port"), QStringList{"Ident port in use"});
    EXPECT_TRUE(notifier.shown.empty());
}
