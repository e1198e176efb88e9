#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/TestClient.h"

class ServerLinkTest : public ::testing::Test {
protected:
    ServerLinkTest() { client.ApplyTestSettings(); }
    TestClient client;
};

TEST_F(ServerLinkTest, PlaceholderNicknameRefusesToConnect) {
    client->prefs.Nickname = QStringLiteral("Nickname");
    QSignalSpy preferences(&*client, &Client::ShowPreferencesRequested);
    client->server.ConnectButtonClick();
    ASSERT_EQ(client.notifier.shown.size(), 1u);
    EXPECT_EQ(client.notifier.shown[0].text, "Please enter a nickname");
    EXPECT_EQ(client.notifier.shown[0].icon, MessageIcon::None);
    EXPECT_EQ(client.notifier.shown[0].title, "Gleaner");
    EXPECT_EQ(preferences.count(), 1);
    EXPECT_EQ(client.socket->connectCalls, 0);
}

TEST_F(ServerLinkTest, EmptyChannelListRefusesToConnect) {
    client->prefs.ChannelList.clear();
    QSignalSpy preferences(&*client, &Client::ShowPreferencesRequested);
    client->server.ConnectButtonClick();
    ASSERT_EQ(client.notifier.shown.size(), 1u);
    EXPECT_EQ(client.notifier.shown[0].text, "Please add channels you wish to join.");
    EXPECT_EQ(client.notifier.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(client.notifier.shown[0].title, "Error");
    EXPECT_EQ(preferences.count(), 1);
    EXPECT_EQ(client.socket->connectCalls, 0);
}

TEST_F(ServerLinkTest, EmptyNicknamePassesTheCheck) {
    client->prefs.Nickname.clear();
    client->server.ConnectButtonClick();
    EXPECT_TRUE(client.notifier.shown.empty());
    EXPECT_EQ(client.socket->connectCalls, 1);
}

TEST_F(ServerLinkTest, ConnectAndManualDisconnect) {
    client->view.CommandsList.Append(QStringLiteral("join #stale"));
    client->server.ConnectButtonClick();
    EXPECT_TRUE(client->view.CommandsList.IsEmpty()) << "connecting resets the tables";
    EXPECT_EQ(client.socket->RemoteHost, "irc.test");
    EXPECT_EQ(client.socket->RemotePort, 6667);
    EXPECT_EQ(client.LogMessages().last(), "Attempting connect to irc.test");
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Disconnect");
    EXPECT_EQ(client->view.StatusBar.Text(), "Please wait...");

    client.socket->Open();
    EXPECT_EQ(client->general.CurrentNick, "Tester");
    EXPECT_EQ(client.TakeSent(),
              (QStringList{"nick Tester", "user Tester testhost irc.test :default"}));
    EXPECT_TRUE(client->commands.CommandsTimer.isActive());

    client->server.ConnectButtonClick();
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
    EXPECT_TRUE(client->view.StatusBar.Text().isEmpty());
    EXPECT_EQ(client.LogMessages().last(), "Manually disconnected from server");
}

TEST_F(ServerLinkTest, ErrorShowsAMessageAndEndsIdle) {
    client->server.ConnectButtonClick();
    client.socket->Fail(TcpSocket::kHostNotFound, QStringLiteral("Host not found"));
    ASSERT_EQ(client.notifier.shown.size(), 1u);
    EXPECT_EQ(client.notifier.shown[0].text, "Error #11001\r\nHost not found");
    EXPECT_EQ(client.notifier.shown[0].title, "Error");
    const QStringList log = client.LogMessages();
    EXPECT_EQ(log[log.size() - 2], "Error: Host not found");
    EXPECT_EQ(log.last(), "Manually disconnected from server");
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
}

TEST_F(ServerLinkTest, PeerCloseWithoutReconnectOnlyLogs) {
    client->general.Settings.reconnect = false;
    client.ConnectAndRegister();
    client.socket->PeerClose();
    EXPECT_EQ(client.LogMessages().last(), "Disconnected from server");
    EXPECT_FALSE(client->server.ReconnectPending());
    EXPECT_NE(client.socket->State(), TcpSocket::sckClosed);
}

TEST_F(ServerLinkTest, ReconnectWaitsThenReallyReconnectsAndBacksOff) {
    client->general.Settings.reconnect = true;
    client.ConnectAndRegister();
    client.Feed(QStringLiteral(":irc.test 001 Tester :Welcome"));
    client.socket->PeerClose();
    QStringList log = client.LogMessages();
    EXPECT_EQ(log[log.size() - 2], "Disconnected from server");
    EXPECT_EQ(log.last(), "Auto-Reconnect enabled - attempting to reconnect ...");
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed) << "the old socket reads closed";
    ASSERT_TRUE(client->server.ReconnectPending());
    EXPECT_EQ(client->server.ReconnectTimer.interval(), 5000);
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Disconnect");

    // Attempts that fail wait twice as long each time, up to a minute, without message boxes.
    const int expectedDelays[] = {10000, 20000, 40000, 60000, 60000};
    for (const int delay : expectedDelays) {
        client->server.ReconnectTimerTick();
        EXPECT_EQ(client.socket->State(), TcpSocket::sckConnecting);
        client.socket->Fail(TcpSocket::kConnectionRefused, QStringLiteral("Connection refused"));
        ASSERT_TRUE(client->server.ReconnectPending());
        EXPECT_EQ(client->server.ReconnectTimer.interval(), delay);
    }
    EXPECT_TRUE(client.notifier.shown.empty());
    EXPECT_EQ(client.socket->connectCalls, 1 + 5);

    // A successful registration starts the back-off over.
    client->server.ReconnectTimerTick();
    client.socket->Open();
    client.Feed(QStringLiteral(":irc.test 001 Tester :Welcome"));
    client.socket->PeerClose();
    EXPECT_EQ(client->server.ReconnectTimer.interval(), 5000);
}

TEST_F(ServerLinkTest, ServerErrorBeforeTheCloseKeepsThePendingReconnect) {
    client->general.Settings.reconnect = true;
    client.ConnectAndRegister();
    client.socket->Receive("ERROR :Closing Link: Tester[host] (Ping timeout)\r\n");
    client.socket->PeerClose();
    client->server.ServerDataCheckerTick();
    EXPECT_EQ(client.LogMessages().last(), "Disconnected: Ping timeout");
    EXPECT_TRUE(client->server.ReconnectPending());
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Disconnect");
    client->server.ReconnectTimerTick();
    EXPECT_EQ(client.socket->connectCalls, 2);
}

TEST_F(ServerLinkTest, FailedAutomaticAttemptStopsOnceReconnectIsOff) {
    client->general.Settings.reconnect = true;
    client.ConnectAndRegister();
    client.socket->PeerClose();
    client->server.ReconnectTimerTick();
    client->general.Settings.reconnect = false;
    client.socket->Fail(TcpSocket::kConnectionRefused, QStringLiteral("Connection refused"));
    EXPECT_FALSE(client->server.ReconnectPending());
    EXPECT_EQ(client.notifier.shown.size(), 1u);
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
}

TEST_F(ServerLinkTest, ManualDisconnectCancelsAPendingReconnect) {
    client->general.Settings.reconnect = true;
    client.ConnectAndRegister();
    client.socket->PeerClose();
    ASSERT_TRUE(client->server.ReconnectPending());
    client->server.ConnectButtonClick();
    EXPECT_FALSE(client->server.ReconnectPending());
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
    EXPECT_EQ(client.LogMessages().last(), "Manually disconnected from server");
    EXPECT_EQ(client.socket->connectCalls, 1);
}

TEST_F(ServerLinkTest, QueuedLinesAreStillDispatchedAfterTheConnectionEnds) {
    client.ConnectAndRegister();
    client.socket->Receive(":irc.test 372 Tester :- motd\r\n");
    client.socket->PeerClose();
    client->server.ServerDataCheckerTick();
    EXPECT_EQ(client->general.ServerWindowLines[32], ":irc.test 372 Tester :- motd");
}

class ExitTest : public ServerLinkTest {
protected:
    ExitTest() : ended(&client->exitSequence, &ExitSequence::ProgramEnded) {}
    QSignalSpy ended;
};

TEST_F(ExitTest, QuitLineNamesTheProductWhenTheVersionDoes) {
    struct Case {
        QString version;
        QString quit;
    };
    const QString full = QStringLiteral("QUIT :Gleaner v2.0.0 - ") + ExitSequence::kWebAddress;
    const Case cases[] = {
        {"Gleaner v2.0.0", full},
        {"my GLEANER build", full},
        {"default", "QUIT :Leaving"},
        {"", "QUIT :Leaving"},
    };
    for (const Case& c : cases) {
        client->general.Settings.version = c.version;
        EXPECT_EQ(client->exitSequence.QuitLine(), c.quit) << c.version.toStdString();
    }
}

TEST_F(ExitTest, ExitWhileNotConnectedEndsAtOnceWithoutLogging) {
    const qsizetype logged = client->view.LogList.Count();
    client->exitSequence.ExitButtonClick();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(client->view.LogList.Count(), logged);
}

TEST_F(ExitTest, SendsQuitDirectlyAndEndsOnceTheSocketReadsClosed) {
    client.ConnectAndRegister();
    const auto lines = client->general.ServerWindowLines;
    const QString immediate = client->view.ImmediateCommandsTextbox.Text();
    client->exitSequence.ExitButtonClick();
    EXPECT_EQ(client.TakeSent(), QStringList{"QUIT :Leaving"});
    EXPECT_EQ(client->general.ServerWindowLines, lines) << "not echoed";
    EXPECT_EQ(client->view.ImmediateCommandsTextbox.Text(), immediate);
    EXPECT_EQ(client.LogMessages().last(), "Logging off server. Please wait");
    client->exitSequence.ExitWaitTick();
    EXPECT_EQ(ended.count(), 0);
    client->exitSequence.ExitButtonClick();
    EXPECT_TRUE(client.TakeSent().isEmpty()) << "a second press sends nothing more";
    // The server answers with ERROR and closes the link; the answer is handled before the end.
    client.socket->Receive("ERROR :Closing link\r\n");
    client.socket->PeerClose();
    client->exitSequence.ExitWaitTick();
    EXPECT_EQ(ended.count(), 0);
    client->server.ServerDataCheckerTick();
    EXPECT_EQ(client->general.ServerWindowLines[32], "ERROR :Closing link");
    client->exitSequence.ExitWaitTick();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
}

TEST_F(ExitTest, ServerThatNeverAnswersIsLeftAfterFiveSeconds) {
    client.ConnectAndRegister();
    client->exitSequence.ExitButtonClick();
    client.clock.AdvanceMs(4990);
    client->exitSequence.ExitWaitTick();
    EXPECT_EQ(ended.count(), 0);
    client.clock.AdvanceMs(10);
    client->exitSequence.ExitWaitTick();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
}
