/*
 * Checks two ways of sending a command to the server: through a queue that waits out a pause after
 * each send, and directly, without regard to the pause. The tests call the timer's tick method
 * themselves, so a pause is a count of ticks, not of real time. The fixture registers a client and
 * then sets a full pause, which gives the counts a known start. Taking what was sent also empties
 * the socket's record, and the next count of ticks relies on that.
 */
#include <gtest/gtest.h>

#include "support/TestClient.h"

class CommandRoadsTest : public ::testing::Test {
protected:
    CommandRoadsTest() {
        client.ApplyTestSettings();
        // A link just up owes no pause, so without the SetFullPause below the first queued command
        // would leave at once and the counts of 27 would not hold.
        client.ConnectAndRegister();
        // As right after a queued command went: the pause between commands runs.
        client->commands.SetFullPause();
    }
    // Ticks until the next queued command leaves; returns how many ticks that took.
    int TicksUntilSent(int limit = 200) {
        // The socket's record must be empty on entry: leftover bytes would make this return 1
        // whatever the queue did.
        for (int tick = 1; tick <= limit; ++tick) {
            client->commands.CommandsTimerTick();
            if (!client.socket->sent.isEmpty()) {
                return tick;
            }
        }
        return -1;
    }
    TestClient client;
};

TEST_F(CommandRoadsTest, QueuedCommandsLeaveTwentySevenTicksApart) {
    auto& commands = client->commands;
    const QString immediate = client->view.ImmediateCommandsTextbox.Text();
    for (const char* channel : {"#a", "#b", "#c"}) {
        commands.QueueCommand(QStringLiteral("join ") + channel);
    }
    // A full pause loads the counter with 26. Ticks 1 to 26 bring it down to 0 and tick 27 sends;
    // sending loads it again, so the next command waits another 27.
    EXPECT_EQ(TicksUntilSent(), 27);
    EXPECT_EQ(client.TakeSent(), QStringList{"join #a"});
    EXPECT_EQ(TicksUntilSent(), 27);
    EXPECT_EQ(client.TakeSent(), QStringList{"join #b"});
    EXPECT_EQ(TicksUntilSent(), 27);
    EXPECT_EQ(client.TakeSent(), QStringList{"join #c"});
    // Index 32 holds the newest line of the Server Window; an echoed command is shown after "* ".
    EXPECT_EQ(client->log.ServerWindowLines()[32], "* join #c");
    EXPECT_EQ(client->view.ImmediateCommandsTextbox.Text(), immediate)
        << "queued commands are not shown as immediate";
}

TEST_F(CommandRoadsTest, PauseFollowsTheCommandPauseSetting) {
    client->general.Settings.commandpause = 200;
    // The fixture loaded the counter under the old setting, so it is loaded again for this first
    // wait to follow the new one.
    client->commands.SetFullPause();
    client->commands.QueueCommand(QStringLiteral("join #a"));
    EXPECT_EQ(TicksUntilSent(), 22);
}

TEST_F(CommandRoadsTest, FirstCommandBeforeAnySettingsLeavesAtOnce) {
    // Roads whose pause counter no settings have set yet: its tag is empty.
    CommandRoads fresh(*client.socket, client->view, client->log, client->general.Settings);
    // This object has its own counter, so the pause set on the client's commands does not hold it
    // back, though both write to the same socket.
    EXPECT_EQ(fresh.PauseCounter(), 0);
    fresh.QueueCommand(QStringLiteral("join #a"));
    EXPECT_EQ(client.TakeSent(), QStringList{"join #a"});
    fresh.CommandsTimerTick();
    EXPECT_EQ(client.TakeSent(), QStringList{});
}

TEST_F(CommandRoadsTest, CounterRunsWhileEmptyAndStandsStillWhileDisconnected) {
    auto& commands = client->commands;
    commands.CommandsTimerTick();
    EXPECT_EQ(commands.PauseCounter(), 25) << "an empty queue counts down too";
    commands.QueueCommand(QStringLiteral("join #a"));
    EXPECT_EQ(client.TakeSent(), QStringList{}) << "the pause has not passed";
    client.socket->state = TcpSocket::sckClosed;
    for (int i = 0; i < 50; ++i) {
        commands.CommandsTimerTick();
    }
    // Fifty ticks would have run the counter out on a live link. From 25, another 25 ticks reach 0
    // and the 26th sends.
    EXPECT_EQ(commands.PauseCounter(), 25);
    client.socket->state = TcpSocket::sckConnected;
    EXPECT_EQ(TicksUntilSent(), 26);
}

// A command with nothing queued before it goes at once once the pause after the last one has
// passed, and on a link just up; the ones after it keep their pause.
TEST_F(CommandRoadsTest, ALoneCommandAfterThePauseGoesAtOnce) {
    auto& commands = client->commands;
    // These 26 ticks take the counter from 26 to 0 with nothing to send. The command queued next
    // finds neither a pause nor a queue ahead of it, so QueueCommand sends it without a tick.
    for (int tick = 0; tick < 26; ++tick) {
        commands.CommandsTimerTick();
    }
    EXPECT_EQ(commands.PauseCounter(), 0) << "the pause has passed";
    commands.QueueCommand(QStringLiteral("join #a"));
    EXPECT_EQ(client.TakeSent(), QStringList{"join #a"});
    commands.QueueCommand(QStringLiteral("join #b"));
    EXPECT_EQ(client.TakeSent(), QStringList{});
    EXPECT_EQ(TicksUntilSent(), 27);
    EXPECT_EQ(client.TakeSent(), QStringList{"join #b"});

    client.socket->state = TcpSocket::sckConnecting;
    client.socket->Open();  // a new link, which registers at once
    // Registration has written to the socket again; it is taken out so that the next check sees
    // the queued command alone.
    client.TakeSent();
    commands.QueueCommand(QStringLiteral("join #c"));
    EXPECT_EQ(client.TakeSent(), QStringList{"join #c"}) << "a new link owes no pause";
}

TEST_F(CommandRoadsTest, PassiveModeDropsListRequestsOfEitherFormAtAFullPause) {
    client->general.Settings.passive = 1;
    const QString c1(QChar(1));
    auto& commands = client->commands;
    commands.QueueCommand(QStringLiteral("privmsg Bot :xdcc list"));
    commands.QueueCommand(QStringLiteral("PRIVMSG Bot :") + c1 + "XDCC LIST" + c1);
    commands.QueueCommand(QStringLiteral("join #a"));
    // A dropped request uses up its turn like a sent one: 27 ticks for the plain form, 27 for the
    // one in CTCP delimiters and 27 until the join goes, 81 in all.
    EXPECT_EQ(TicksUntilSent(200), 27 * 3);
    EXPECT_EQ(client.TakeSent(), QStringList{"join #a"});
    EXPECT_TRUE(client->view.CommandsList.IsEmpty());
    for (const QString& shown : client->log.ServerWindowLines()) {
        EXPECT_FALSE(shown.contains("xdcc", Qt::CaseInsensitive)) << shown.toStdString();
    }
}

TEST_F(CommandRoadsTest, ListRequestsGoOutWhenNotPassive) {
    client->general.Settings.passive = 2;
    client->commands.QueueCommand(QStringLiteral("privmsg Bot :xdcc list"));
    EXPECT_EQ(TicksUntilSent(), 27);
    EXPECT_EQ(client.TakeSent(), QStringList{"privmsg Bot :xdcc list"});
}

TEST_F(CommandRoadsTest, SendingAtOnceEchoesAndClearsTheImmediateBox) {
    auto& commands = client->commands;
    commands.SendServerCommand(QStringLiteral("whois Friend"));
    EXPECT_EQ(client.TakeSent(), QStringList{"whois Friend"});
    EXPECT_EQ(client->log.ServerWindowLines()[32], "* whois Friend");
    EXPECT_EQ(client->view.ImmediateCommandsTextbox.Text(), "whois Friend");
    EXPECT_TRUE(commands.ImmediateCommandsTimer().isActive());
    commands.ImmediateCommandsTimerTick();
    EXPECT_TRUE(client->view.ImmediateCommandsTextbox.Text().isEmpty());
    EXPECT_FALSE(commands.ImmediateCommandsTimer().isActive());
}

TEST_F(CommandRoadsTest, SendingAtOnceWhileDisconnectedChangesNothing) {
    client.socket->state = TcpSocket::sckClosed;
    const auto lines = client->log.ServerWindowLines();
    const QString immediate = client->view.ImmediateCommandsTextbox.Text();
    client->commands.SendServerCommand(QStringLiteral("whois Friend"));
    EXPECT_TRUE(client.socket->sent.isEmpty());
    EXPECT_EQ(client->log.ServerWindowLines(), lines);
    EXPECT_EQ(client->view.ImmediateCommandsTextbox.Text(), immediate);
}

TEST_F(CommandRoadsTest, CommandsAreSentAsUtf8WithCrLf) {
    client->commands.SendServerCommand(QStringLiteral("privmsg B\u00e4t :hi"));
    // U+00E4 becomes the two bytes C3 A4. The raw record is compared because TakeSent gives the
    // text without its line ending.
    EXPECT_EQ(client.socket->sent, QByteArray("privmsg B\xc3\xa4t :hi\r\n"));
}

// A value that holds a line break (a pasted nickname, say) must not put a second command on the
// wire, on either road.
TEST_F(CommandRoadsTest, LineBreaksAndNulsNeverReachTheWire) {
    const QString nul(QChar(0));
    client->commands.SendServerCommand("nick A\r\nQUIT :gone" + nul);
    // The characters are removed and nothing takes their place, so "A" and "QUIT" run together and
    // the server gets a single nick command.
    EXPECT_EQ(client.socket->sent, QByteArray("nick AQUIT :gone\r\n"));
    EXPECT_EQ(client->log.ServerWindowLines()[32], "* nick AQUIT :gone");
    // The bytes were read without TakeSent, so they are cleared by hand; otherwise TicksUntilSent
    // would return at its first tick, before the queued command left.
    client.socket->sent.clear();
    client->commands.QueueCommand(QStringLiteral("join #a\nPART #b"));
    TicksUntilSent();
    EXPECT_EQ(client.socket->sent, QByteArray("join #aPART #b\r\n"));
}

// The timer wakes the program only while a command waits or the pause counts down on a
// connected link.
TEST_F(CommandRoadsTest, TimerRunsOnlyWhileACommandWaitsOnAConnectedLink) {
    auto& commands = client->commands;
    // The fixture's pause is loaded, but that alone does not start the timer; queueing a command
    // does.
    EXPECT_FALSE(commands.CommandsTimer().isActive());
    commands.QueueCommand(QStringLiteral("join #a"));
    EXPECT_TRUE(commands.CommandsTimer().isActive());
    EXPECT_EQ(TicksUntilSent(), 27);
    commands.CommandsTimerTick();
    EXPECT_TRUE(commands.CommandsTimer().isActive()) << "the pause after it counts down";
    // With the tick above, these 25 make the 26 that bring the counter to 0.
    for (int tick = 1; tick < 26; ++tick) {
        commands.CommandsTimerTick();
    }
    EXPECT_FALSE(commands.CommandsTimer().isActive()) << "the queue is empty, the pause over";

    client.socket->state = TcpSocket::sckClosed;
    commands.QueueCommand(QStringLiteral("join #b"));
    EXPECT_FALSE(commands.CommandsTimer().isActive()) << "no link to send on";
    // Assigning the state raises no event, so the timer has to be enabled by hand.
    client.socket->state = TcpSocket::sckConnected;
    commands.EnableCommandsTimer();  // as the link's Connect event does
    EXPECT_TRUE(commands.CommandsTimer().isActive());
}
