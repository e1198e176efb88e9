/*
 * Takes a client through connecting, losing a server, reconnecting and leaving the program, with a
 * scripted socket, notifier and clock, so that nothing waits on a network or on real time. The
 * tests play the server through Open, Receive, PeerClose and Fail, and stand in for the timers by
 * calling the tick methods themselves. A line given to Receive waits until the next
 * ServerDataCheckerTick, so the order of that tick and PeerClose decides which of them the client
 * handles first. One button serves both ways: it reads "Disconnect" while a reconnect is pending
 * too, and pressing it then cancels the reconnect.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>

#include "session/ProductNames.h"

#include "support/TestClient.h"

class ServerLinkTest : public ::testing::Test {
protected:
    // The client is set up but not connected, because many tests must change the reconnect setting
    // or the preferences before they dial.
    ServerLinkTest() { client.ApplyTestSettings(); }
    TestClient client;
};

TEST_F(ServerLinkTest, PreferencesThatCannotConnectRefuseAndShowTheWindow) {
    struct Case {
        const char* name;
        // The edit goes to the working copy of the preferences, since that is what the connect
        // button checks.
        std::function<void(PreferencesWorkingCopy&)> edit;
        QString text;
        MessageIcon icon;
        QString title;
        int tab;  // where the window opens: the tab that holds the missing value
    };
    const Case cases[] = {
        {"placeholder nickname",
         [](PreferencesWorkingCopy& prefs) { prefs.Nickname = QStringLiteral("Nickname"); },
         "Please enter a nickname", MessageIcon::None, "Gleaner", 2},
        {"no channels", [](PreferencesWorkingCopy& prefs) { prefs.ChannelList.clear(); },
         "Please add channels you wish to join.", MessageIcon::Information, "Error", 3},
    };
    for (const Case& c : cases) {
        // Each case has its own client, so that the counts of boxes, signals and connects start
        // from zero.
        TestClient fresh;
        fresh.ApplyTestSettings();
        c.edit(fresh->prefs);
        QSignalSpy preferences(&fresh->prefsWindow, &PreferencesController::ShowRequested);
        // The box comes after the window, so that it opens over the window and not behind it.
        size_t boxesBeforeTheWindow = 1;
        // The variable starts at 1 so that the check for 0 also fails when the signal never comes.
        // The slot replaces it with the number of boxes shown up to that moment.
        QObject::connect(&fresh->prefsWindow, &PreferencesController::ShowRequested,
                         [&] { boxesBeforeTheWindow = fresh.notifier.shown.size(); });
        fresh->link.ConnectButtonClick();
        EXPECT_EQ(boxesBeforeTheWindow, 0u) << c.name;
        ASSERT_EQ(fresh.notifier.shown.size(), 1u) << c.name;
        EXPECT_EQ(fresh.notifier.shown[0].text, c.text);
        EXPECT_EQ(fresh.notifier.shown[0].icon, c.icon);
        EXPECT_EQ(fresh.notifier.shown[0].title, c.title);
        EXPECT_EQ(preferences.count(), 1) << c.name;
        EXPECT_EQ(fresh->prefsWindow.SelectedTab(), c.tab) << c.name;
        EXPECT_EQ(fresh.socket->connectCalls, 0) << c.name;
    }
}

// Only the placeholder text is refused as a nickname. An empty one passes, and the connect goes
// ahead.
TEST_F(ServerLinkTest, EmptyNicknamePassesTheCheck) {
    client->prefs.Nickname.clear();
    client->link.ConnectButtonClick();
    EXPECT_TRUE(client.notifier.shown.empty());
    EXPECT_EQ(client.socket->connectCalls, 1);
}

TEST_F(ServerLinkTest, ConnectAndManualDisconnect) {
    // A leftover command is planted so that the empty list after the click proves the reset.
    client->view.CommandsList.Append(QStringLiteral("join #stale"));
    client->link.ConnectButtonClick();
    EXPECT_TRUE(client->view.CommandsList.IsEmpty()) << "connecting resets the tables";
    EXPECT_EQ(client.socket->RemoteHost, "irc.test");
    EXPECT_EQ(client.socket->RemotePort, 6667);
    EXPECT_EQ(client.LogMessages().last(), "Attempting connect to irc.test");
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Disconnect");
    EXPECT_EQ(client->view.StatusBar.Text(), "Please wait...");

    // The three registration lines go out when the socket opens, in this order and before any
    // server line arrives.
    client.socket->Open();
    EXPECT_EQ(client->general.CurrentNick, "Tester");
    EXPECT_EQ(client.TakeSent(),
              (QStringList{"CAP LS 302", "nick Tester", "user Tester testhost irc.test :default"}));
    // The timer of the paced queue stands still while the queue is empty. It is the welcome that
    // brings the joins and starts it.
    EXPECT_FALSE(client->commands.CommandsTimer().isActive()) << "no command waits yet";
    client.Feed(QStringLiteral(":irc.test 001 Tester :Welcome"));
    EXPECT_TRUE(client->commands.CommandsTimer().isActive()) << "the joins wait";

    // The same button now disconnects, because an attempt or a connection is under way.
    client->link.ConnectButtonClick();
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
    EXPECT_TRUE(client->view.StatusBar.Text().isEmpty());
    EXPECT_EQ(client.LogMessages().last(), "Manually disconnected from server");
}

TEST_F(ServerLinkTest, ErrorShowsAMessageAndEndsIdle) {
    client->link.ConnectButtonClick();
    client.socket->Fail(TcpSocket::kHostNotFound, QStringLiteral("Host not found"));
    ASSERT_EQ(client.notifier.shown.size(), 1u);
    // The box joins the socket's error number and its text with a CR LF pair, while the log line
    // carries only the text.
    EXPECT_EQ(client.notifier.shown[0].text, "Error #11001\r\nHost not found");
    EXPECT_EQ(client.notifier.shown[0].title, "Error");
    const QStringList log = client.LogMessages();
    EXPECT_EQ(log[log.size() - 2], "Error: Host not found");
    // A failure ends through the same disconnect as the button, which is why its message follows
    // the error although the user pressed nothing.
    EXPECT_EQ(log.last(), "Manually disconnected from server");
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
}

TEST_F(ServerLinkTest, PeerCloseWithoutReconnectOnlyLogs) {
    client->general.Settings.reconnect = false;
    client.ConnectAndRegister();
    client.socket->PeerClose();
    EXPECT_EQ(client.LogMessages().last(), "Disconnected from server");
    EXPECT_FALSE(client->link.ReconnectPending());
    // With reconnect off the client only logs the loss and does not close its own socket, so the
    // state is not yet closed.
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
    ASSERT_TRUE(client->link.ReconnectPending());
    EXPECT_EQ(client->link.ReconnectDelayMs(), 5000);
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Disconnect");

    // Attempts that fail wait twice as long each time, up to a minute, without message boxes.
    const int expectedDelays[] = {10000, 20000, 40000, 60000, 60000};
    // The first wait was 5000 ms and each failure doubles it: 10000, 20000, 40000. The next
    // doubling would give 80000, which is held at 60000, and it stays there. Calling the tick
    // makes the attempt at once, so the test checks the delays without living through them.
    for (const int delay : expectedDelays) {
        client->link.ReconnectTimerTick();
        EXPECT_EQ(client.socket->State(), TcpSocket::sckConnecting);
        client.socket->Fail(TcpSocket::kConnectionRefused, QStringLiteral("Connection refused"));
        ASSERT_TRUE(client->link.ReconnectPending());
        EXPECT_EQ(client->link.ReconnectDelayMs(), delay);
    }
    EXPECT_TRUE(client.notifier.shown.empty());
    // One connect by ConnectAndRegister and one for each of the five failed attempts.
    EXPECT_EQ(client.socket->connectCalls, 1 + 5);

    // A successful registration starts the back-off over.
    client->link.ReconnectTimerTick();
    client.socket->Open();
    client.Feed(QStringLiteral(":irc.test 001 Tester :Welcome"));
    client.socket->PeerClose();
    // The delay had reached 60000 before this attempt, so 5000 shows a new start and not one more
    // step of the back-off.
    EXPECT_EQ(client->link.ReconnectDelayMs(), 5000);
}

TEST_F(ServerLinkTest, ServerErrorHandledAfterTheCloseKeepsThePendingReconnect) {
    client->general.Settings.reconnect = true;
    client.ConnectAndRegister();
    client.socket->Receive("ERROR :Closing Link: Tester[host] (Ping timeout)\r\n");
    client.socket->PeerClose();
    // The reconnect was scheduled by the close, before this tick handles the ERROR line. The late
    // line may add its log message, but must not cancel the reconnect or turn the button back.
    client->intake.ServerDataCheckerTick();
    EXPECT_EQ(client.LogMessages().last(), "Disconnected: Ping timeout");
    EXPECT_TRUE(client->link.ReconnectPending());
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Disconnect");
    client->link.ReconnectTimerTick();
    EXPECT_EQ(client.socket->connectCalls, 2);
}

TEST_F(ServerLinkTest, ServerErrorHandledBeforeTheCloseReconnectsAtOnce) {
    client->general.Settings.reconnect = true;
    client.ConnectAndRegister();
    client.socket->Receive("ERROR :Closing Link: Tester[host] (Ping timeout)\r\n");
    // This is the opposite order: the socket is still open when the ERROR line is handled, so the
    // line itself must close it and schedule the reconnect.
    client->intake.ServerDataCheckerTick();
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
    EXPECT_EQ(client.LogMessages().mid(client.LogMessages().size() - 2),
              (QStringList{"Disconnected: Ping timeout",
                           "Auto-Reconnect enabled - attempting to reconnect ..."}));
    ASSERT_TRUE(client->link.ReconnectPending());
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Disconnect");
    client.socket->PeerClose();  // on a closed socket: no event
    client->link.ReconnectTimerTick();
    EXPECT_EQ(client.socket->connectCalls, 2);
}

TEST_F(ServerLinkTest, ServerErrorWithoutReconnectOrWhileLeavingEndsIdle) {
    // Each pass has one cause for staying idle: in the first the setting is off, in the second it
    // is on but the user is leaving the program.
    for (const bool leaving : {false, true}) {
        TestClient fresh;
        fresh.ApplyTestSettings();
        fresh->general.Settings.reconnect = leaving;  // on only where leaving must hold it back
        fresh.ConnectAndRegister();
        if (leaving) {
            // Leaving must begin before the ERROR line is handled, because that is what holds the
            // reconnect back.
            fresh->exitSequence.ExitButtonClick();
        }
        fresh.socket->Receive("ERROR :Closing Link: Tester[host] (Quit: bye)\r\n");
        fresh->intake.ServerDataCheckerTick();
        EXPECT_EQ(fresh.socket->State(), TcpSocket::sckClosed) << leaving;
        EXPECT_FALSE(fresh->link.ReconnectPending()) << leaving;
        EXPECT_EQ(fresh->view.ConnectButtonCaption.Text(), "Connect") << leaving;
    }
}

TEST_F(ServerLinkTest, ServerErrorOfALinkTheUserClosedStartsNothing) {
    client->general.Settings.reconnect = true;
    client.ConnectAndRegister();
    client.socket->Receive("ERROR :Closing Link: Tester[host] (Ping timeout)\r\n");
    client->link.ConnectButtonClick();  // Disconnect, with the ERROR line still waiting
    client->intake.ServerDataCheckerTick();
    // The waiting line is still handled and logged after the user's disconnect. It just no longer
    // leads to a new connection.
    EXPECT_EQ(client.LogMessages().last(), "Disconnected: Ping timeout");
    EXPECT_FALSE(client->link.ReconnectPending());
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
}

TEST_F(ServerLinkTest, FailedAutomaticAttemptStopsOnceReconnectIsOff) {
    client->general.Settings.reconnect = true;
    client.ConnectAndRegister();
    client.socket->PeerClose();
    client->link.ReconnectTimerTick();
    // The setting is turned off while the attempt is running, so it has to be read again when the
    // attempt fails.
    client->general.Settings.reconnect = false;
    client.socket->Fail(TcpSocket::kConnectionRefused, QStringLiteral("Connection refused"));
    EXPECT_FALSE(client->link.ReconnectPending());
    // Failures stay silent only while another attempt follows. With no retry to come, the user
    // gets the error box.
    EXPECT_EQ(client.notifier.shown.size(), 1u);
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
}

TEST_F(ServerLinkTest, ManualDisconnectCancelsAPendingReconnect) {
    client->general.Settings.reconnect = true;
    client.ConnectAndRegister();
    client.socket->PeerClose();
    ASSERT_TRUE(client->link.ReconnectPending());
    // The button still reads "Disconnect" while the reconnect waits, so this press cancels it and
    // must not dial. The single connect counted below proves that.
    client->link.ConnectButtonClick();
    EXPECT_FALSE(client->link.ReconnectPending());
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
    EXPECT_EQ(client.LogMessages().last(), "Manually disconnected from server");
    EXPECT_EQ(client.socket->connectCalls, 1);
}

TEST_F(ServerLinkTest, QueuedLinesAreStillDispatchedAfterTheConnectionEnds) {
    client.ConnectAndRegister();
    client.socket->Receive(":irc.test 372 Tester :- motd\r\n");
    client.socket->PeerClose();
    // The line arrived before the connection ended, so it is still in the queue and this tick must
    // pass it on.
    client->intake.ServerDataCheckerTick();
    EXPECT_EQ(client->log.ServerWindowLines()[32], ":irc.test 372 Tester :- motd");
}

// The base fixture is built first and destroyed last, so the client exists when the spy attaches
// to it and outlives the spy. The tests of ServerLinkTest are not run again for this class.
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
    const QString full = QStringLiteral("QUIT :Gleaner v2.0.0 - ") + kWebAddress;
    // The product name is looked for anywhere in the version and in any case. The QUIT line then
    // uses its own fixed text and not the setting: "my GLEANER build" still gives "Gleaner
    // v2.0.0".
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
    // With no server to log off from, the log count must stay the same, so the usual "Logging off
    // server" message must not appear.
    const qsizetype logged = client->view.LogList.Count();
    client->exitSequence.ExitButtonClick();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(client->view.LogList.Count(), logged);
}

TEST_F(ExitTest, SendsQuitDirectlyAndEndsOnceTheSocketReadsClosed) {
    client.ConnectAndRegister();
    // These copies are compared after the click to show that QUIT goes straight to the socket and
    // leaves no trace in the server window or the command box.
    const auto lines = client->log.ServerWindowLines();
    const QString immediate = client->view.ImmediateCommandsTextbox.Text();
    client->exitSequence.ExitButtonClick();
    EXPECT_EQ(client.TakeSent(), QStringList{"QUIT :Leaving"});
    EXPECT_EQ(client->log.ServerWindowLines(), lines) << "not echoed";
    EXPECT_EQ(client->view.ImmediateCommandsTextbox.Text(), immediate);
    EXPECT_EQ(client.LogMessages().last(), "Logging off server. Please wait");
    // The socket is still open and the time is not over, so this tick must go on waiting.
    client->exitSequence.ExitWaitTick();
    EXPECT_EQ(ended.count(), 0);
    client->exitSequence.ExitButtonClick();
    EXPECT_TRUE(client.TakeSent().isEmpty()) << "a second press sends nothing more";
    // The server answers with ERROR and closes the link; the answer is handled before the end.
    client.socket->Receive("ERROR :Closing link\r\n");
    client.socket->PeerClose();
    // The peer has closed, but its ERROR line is still queued. The program must not end before
    // that line has been handled.
    client->exitSequence.ExitWaitTick();
    EXPECT_EQ(ended.count(), 0);
    client->intake.ServerDataCheckerTick();
    EXPECT_EQ(client->log.ServerWindowLines()[32], "ERROR :Closing link");
    client->exitSequence.ExitWaitTick();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
}

TEST_F(ExitTest, ServerThatNeverAnswersIsLeftAfterFiveSeconds) {
    client.ConnectAndRegister();
    client->exitSequence.ExitButtonClick();
    // 4990 ms is just short of the limit. The further 10 ms below bring the wait to exactly 5000,
    // which is already enough to end it.
    client.clock.AdvanceMs(4990);
    client->exitSequence.ExitWaitTick();
    EXPECT_EQ(ended.count(), 0);
    client.clock.AdvanceMs(10);
    client->exitSequence.ExitWaitTick();
    EXPECT_EQ(ended.count(), 1);
    // The server never closed the link, so the client has to close the socket itself.
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
}

// The wait is measured on the monotonic clock: a wall clock set forward does not cut it short,
// nor one set back make it last for ever.
TEST(ExitWait, TheWaitIgnoresTheWallClockBeingSet) {
    // The shifts are one hour forward, one hour back and 365 days back, in milliseconds.
    for (const qint64 wallShiftMs : {3'600'000LL, -3'600'000LL, -86'400'000LL * 365}) {
        SCOPED_TRACE(wallShiftMs);
        TestClient client;
        client.ApplyTestSettings();
        client.ConnectAndRegister();
        QSignalSpy ended(&client->exitSequence, &ExitSequence::ProgramEnded);
        client->exitSequence.ExitButtonClick();
        // The clock is set after the exit click, so the shift falls inside the wait. Set before
        // it, the shift would be part of the starting time and would prove nothing.
        client.clock.Set(client.clock.Now().addMSecs(wallShiftMs));
        client->exitSequence.ExitWaitTick();
        // A wait measured on the wall clock would already end here in the forward case. In the two
        // backward cases it would not end at the last tick below.
        EXPECT_EQ(ended.count(), 0);
        client.clock.AdvanceMs(4990);
        client->exitSequence.ExitWaitTick();
        EXPECT_EQ(ended.count(), 0);
        client.clock.AdvanceMs(10);
        client->exitSequence.ExitWaitTick();
        EXPECT_EQ(ended.count(), 1);
    }
}

// A server that accepts and never welcomes, or a TLS handshake that never ends, is given a minute
// from the connect, on the monotonic clock; then the connection is closed, and the automatic
// reconnect, where it is on, tries again as after a lost connection.
TEST_F(ServerLinkTest, AConnectionNotWelcomedInAMinuteIsClosed) {
    struct Case {
        const char* name;
        bool accepted;  // the socket connected (else it stays in its handshake)
        bool reconnect;
    };
    // The four cases pair both ways of hanging with the reconnect setting off and on.
    const Case cases[] = {
        {"silent server, no reconnect", true, false},
        {"silent server, reconnect", true, true},
        {"stalled handshake, no reconnect", false, false},
        {"stalled handshake, reconnect", false, true},
    };
    const QString closedLine =
        QStringLiteral("No welcome from irc.test within 60 seconds: the connection is closed");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClient fresh;
        fresh.ApplyTestSettings();
        fresh->general.Settings.reconnect = c.reconnect;
        // The signal tells apart the two ways a connection can end: it comes once when the client
        // goes idle and not when a retry is scheduled.
        QSignalSpy stopped(&fresh->link, &ServerLink::DisconnectBranchTaken);
        fresh->link.ConnectButtonClick();
        // The wait starts with the connect and not with the opened socket. Otherwise a handshake
        // that never ends would have no limit.
        ASSERT_TRUE(fresh->link.RegistrationTimer().isActive());
        if (c.accepted) {
            fresh.socket->Open();
        }
        // The state differs from case to case, open or still connecting, so it is remembered and
        // not written out as a constant.
        const int stateBefore = fresh.socket->State();
        // A tick before the time is over (a timer woken early) only waits on.
        fresh.clock.AdvanceMs(ServerLink::kRegistrationTimeoutMs - 1000);
        fresh->link.RegistrationTimerTick();
        EXPECT_EQ(fresh.socket->State(), stateBefore);
        ASSERT_TRUE(fresh->link.RegistrationTimer().isActive());
        // With a second of the minute left, the early tick sets the timer to just that second and
        // does not start a whole minute again.
        EXPECT_EQ(fresh->link.RegistrationTimer().interval(), 1000) << "the time left";
        EXPECT_FALSE(fresh.LogMessages().contains(closedLine));

        fresh.clock.AdvanceMs(1000);
        // The time is now used up to the millisecond, and reaching the limit is enough: the tick
        // does not need to come later than that.
        fresh->link.RegistrationTimerTick();
        EXPECT_EQ(fresh.socket->State(), TcpSocket::sckClosed);
        EXPECT_FALSE(fresh->link.RegistrationTimer().isActive());
        EXPECT_EQ(fresh->link.EndReason(), "no welcome within 60 seconds");
        const QStringList log = fresh.LogMessages();
        EXPECT_TRUE(fresh.notifier.shown.empty()) << "no box waits for the user";
        EXPECT_EQ(fresh->link.ReconnectPending(), c.reconnect);
        if (c.reconnect) {
            // With reconnect on, the line about the closed connection comes before the one about
            // the new attempt. Without it, that line is the last.
            EXPECT_EQ(log[log.size() - 2], closedLine);
            EXPECT_EQ(log.last(), "Auto-Reconnect enabled - attempting to reconnect ...");
            EXPECT_EQ(stopped.count(), 0);
            fresh->link.ReconnectTimerTick();
            EXPECT_EQ(fresh.socket->connectCalls, 2);
            EXPECT_TRUE(fresh->link.RegistrationTimer().isActive()) << "the new attempt's own";
        } else {
            EXPECT_EQ(log.last(), closedLine);
            EXPECT_EQ(fresh->view.ConnectButtonCaption.Text(), "Connect");
            EXPECT_EQ(stopped.count(), 1);
            EXPECT_EQ(fresh.socket->connectCalls, 1);
        }
    }
}

// The welcome, the user's disconnect, a lost connection and a refused one each end the wait.
TEST_F(ServerLinkTest, TheRegistrationTimeOutEndsWithTheConnectionsAttempt) {
    // Each step runs just after the connect click. Those that do not call Open therefore end an
    // attempt whose socket is still connecting.
    const std::pair<const char*, std::function<void(TestClient&)>> ends[] = {
        {"welcome",
         [](TestClient& t) {
             t.socket->Open();
             t.Feed(QStringLiteral(":irc.test 001 Tester :Welcome"));
         }},
        {"disconnect", [](TestClient& t) { t->link.ConnectButtonClick(); }},
        {"peer close",
         [](TestClient& t) {
             t.socket->Open();
             t.socket->PeerClose();
         }},
        {"refused",
         [](TestClient& t) {
             t.socket->Fail(TcpSocket::kConnectionRefused, QStringLiteral("Connection refused"));
         }},
    };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        TestClient fresh;
        fresh.ApplyTestSettings();
        // Reconnect is off so that no new attempt can start the timer again and hide whether the
        // old wait ended.
        fresh->general.Settings.reconnect = false;
        fresh->link.ConnectButtonClick();
        end(fresh);
        EXPECT_FALSE(fresh->link.RegistrationTimer().isActive());
        // Both values are taken after the ending itself has changed the state and the log, so the
        // comparison below sees only what the late tick does.
        const int state = fresh.socket->State();
        const qsizetype logged = fresh.LogMessages().size();
        fresh.clock.AdvanceMs(ServerLink::kRegistrationTimeoutMs + 1);
        // The timer is already stopped, but its tick is called by hand after the limit. For a wait
        // that has ended, the tick must neither close the socket nor log anything.
        fresh->link.RegistrationTimerTick();
        EXPECT_EQ(fresh.socket->State(), state);
        EXPECT_EQ(fresh.LogMessages().size(), logged);
    }
}
