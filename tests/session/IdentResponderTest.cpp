#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "platform/Clock.h"
#include "shell/Client.h"
#include "support/Peers.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingSoundPlayer.h"
#include "support/TestClient.h"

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

TEST_F(IdentResponderTest, AnswersWithTheIrcConnectionAndTheNickSetting) {
    // A random nickname is in use; ident still names the nick setting.
    client->general.CurrentNick = QStringLiteral("abcd-efgh");
    ASSERT_EQ(client->ident.State(), TcpSocket::sckListening);
    IdentQuery query(client->ident.LocalPort());
    ASSERT_TRUE(query.WaitConnected());
    // Whatever pair is asked about, the answer is the IRC connection's.
    EXPECT_EQ(query.Ask("40000, 113\r\n"), " 1025, 6667 : USERID : UNIX : Tester\r\n");
    EXPECT_EQ(client->ident.State(), TcpSocket::sckConnected);
    EXPECT_TRUE(client.notifier.shown.empty());
}

TEST_F(IdentResponderTest, OnlyTheFirstConnectionOfARunIsAccepted) {
    const quint16 port = client->ident.LocalPort();
    IdentQuery first(port);
    ASSERT_TRUE(first.WaitConnected());
    ASSERT_FALSE(first.Ask("1025, 6667\r\n").isEmpty());

    // The listener became the first connection: nobody listens on the port any more.
    IdentQuery second(port);
    EXPECT_TRUE(WaitUntil(
        [&second] { return second.socket.state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    EXPECT_EQ(second.socket.error(), QAbstractSocket::ConnectionRefusedError);
    // The first connection is kept and still answers.
    EXPECT_EQ(first.Ask("1025, 6667\r\n"), " 1025, 6667 : USERID : UNIX : Tester\r\n");
}

TEST_F(IdentResponderTest, SocketErrorsShowAMessageBox) {
    client->ident.OnError(10054, QStringLiteral("Connection reset by peer"));
    ASSERT_EQ(client.notifier.shown.size(), 1u);
    EXPECT_EQ(client.notifier.shown[0].text, "Error #10054\r\nConnection reset by peer");
    EXPECT_EQ(client.notifier.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(client.notifier.shown[0].title, "Error");
}

TEST(IdentStartUpTest, APortInUseIsLoggedAndStartUpGoesOn) {
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir dataDir;
    ManualClock clock;
    RecordingNotifier notifier;
    RecordingSoundPlayer sounds;
    ClientEnvironment environment = LocalTestEnvironment(clock, notifier, sounds, dataDir.path());
    environment.identPort = holder.serverPort();
    Client client(environment);
    client.StartUp();
    QStringList messages;
    for (const QString& line : client.view.LogList.Items()) {
        messages << line.mid(6);
    }
    EXPECT_EQ(messages, QStringList({"Choose a server and a nickname in Preferences, then press "
                                     "Connect",
                                     "Ident port in use"}));
    EXPECT_EQ(client.ident.State(), TcpSocket::sckClosed);
    EXPECT_TRUE(notifier.shown.empty());
    // The steps after it ran: the default profile was written and loaded.
    EXPECT_EQ(client.general.CurrentIniFile, "Default EFNet.ini");
    EXPECT_EQ(client.view.Caption.Text(), client.general.AppVersionText + " - Default EFNet");
}
