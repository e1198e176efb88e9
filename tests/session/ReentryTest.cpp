// Handlers that show a message box while an event loop could run inside it. The pumping notifier
// runs one timer tick while its box is "open", as a box with its own event loop would.
#include <gtest/gtest.h>

#include "support/IntakeRig.h"

// Each test builds its own client that is already connected and registered, so a connect or a sent
// line found later comes from the test's own steps.
class ReentryTest : public ::testing::Test {
protected:
    ReentryTest() {
        client.ApplyTestSettings();
        client.ConnectAndRegister();
    }
    TestClient client;
};

TEST_F(ReentryTest, ATickInsideAHandlerNeitherRepeatsNorLosesALine) {
    // The rig brings its own socket, intake and recording handlers, so the ticks below go to the
    // rig's intake and not to the client's.
    IntakeRig rig(client);
    ScriptedSocket& socket = rig.socket;
    LineIntake& intake = rig.intake;
    RecordingHandlers& handlers = rig.handlers;
    handlers.onCall = [this](const QString&, const QString&) {
        client.notifier.MessageBox(QStringLiteral("shown"), MessageIcon::None, QString());
    };
    QStringList sentWhileOpen;
    client.notifier.whileOpen = [&] {
        intake.ServerDataCheckerTick();
        // Both PONG replies are taken before the outer tick starts, so anything caught here would
        // have been sent by the nested tick.
        sentWhileOpen = client.TakeSent();
    };

    socket.Receive(":Bot!b@h NOTICE Tester :hello\r\nPING :1\r\nPING :2\r\n");
    EXPECT_EQ(client.TakeSent(), (QStringList{"PONG :1", "PONG :2"})) << "answered as read";
    intake.ServerDataCheckerTick();
    EXPECT_TRUE(sentWhileOpen.isEmpty()) << "the tick inside the handler waited";
    EXPECT_EQ(handlers.calls, QStringList{"HandleBotMessage"}) << "handled once";
    EXPECT_TRUE(client.TakeSent().isEmpty()) << "each PING answered once";
    EXPECT_TRUE(intake.ServerDataList().isEmpty());
}

TEST_F(ReentryTest, AnErrorLineHandledWhileTheErrorBoxIsOpenDoesNotConnectAgain) {
    client->general.Settings.reconnect = false;
    client.notifier.whileOpen = [this] { client->intake.ServerDataCheckerTick(); };
    // The line is only queued here. It is handled by the tick that runs inside the error box which
    // the next call opens.
    client.socket->Receive("ERROR :Closing Link: Tester[host] (Ping timeout)\r\n");
    client.socket->Fail(TcpSocket::kConnectionReset, QStringLiteral("Connection reset by peer"));

    // The one call is that of ConnectAndRegister. The nested tick has already ended the link when
    // the failure handling goes on after the box, and that must still disconnect and not dial.
    EXPECT_EQ(client.socket->connectCalls, 1) << "no new connection";
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
    const QStringList log = client.LogMessages();
    EXPECT_TRUE(log.contains("Disconnected: Ping timeout")) << log.join('|');
    // For these two to come last, the nested "Disconnected: Ping timeout" must have been logged
    // before them, while the box was open.
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"Error: Connection reset by peer",
                                                    "Manually disconnected from server"}));
}

TEST_F(ReentryTest, AFailedSocketClosesEvenWhenThePreferencesWouldRefuseToConnect) {
    // The user typed the placeholder nickname into the window after connecting.
    client->prefs.Nickname = QStringLiteral("Nickname");
    client.socket->Fail(TcpSocket::kConnectionReset, QStringLiteral("Connection reset by peer"));
    // A second box would be the nickname refusal, which belongs to connecting and must not stand
    // in the way of closing.
    ASSERT_EQ(client.notifier.shown.size(), 1u) << "only the error box";
    EXPECT_EQ(client.notifier.shown[0].text, "Error #10054\r\nConnection reset by peer");
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
}
