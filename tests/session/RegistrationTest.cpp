/*
 * Feeds server lines to a client and checks what it logs, what it sends and what it writes into
 * the channels grid. The fixture connects, feeds the 001 welcome for three channels and keeps the
 * lines sent in answer, so each test starts with three pending rows and an empty record of sent
 * lines. A fed line has been handled when Feed returns, so the checks follow it without a timer
 * tick. Log checks read the end of the list, where the newest message stands.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "support/TestClient.h"

class RegistrationTest : public ::testing::Test {
protected:
    RegistrationTest() {
        // The capital in "#Two" matters: later tests feed "#two" and expect it to reach the same
        // row.
        client.ApplyTestSettings({"#one", "#Two", "#three"});
        client.ConnectAndRegister();
        client.Feed(QStringLiteral(":irc.test 001 Tester :Welcome to the network"));
        // TakeSent empties the record as it reads it, so the welcome's lines have to be kept here
        // for the one test that checks them.
        sentOnWelcome = client.TakeSent();
    }
    // The reference is to the live grid, so a read after Feed sees the new cells. Channels start
    // at row 1. Column 0 holds the name, 1 the topic and 4 the join status.
    const Grid& Channels() { return client->view.msgChannels; }
    TestClient client;
    QStringList sentOnWelcome;
};

TEST_F(RegistrationTest, WelcomeQueuesPacedJoinsAndPendingRows) {
    EXPECT_EQ(client.LogMessages().last(), "Successfully connected to server using nick Tester");
    EXPECT_EQ(sentOnWelcome, QStringList{"join #one"}) << "the first join waits for nothing";
    EXPECT_EQ(client->view.CommandsList.Items(), (QStringList{"join #Two", "join #three"}))
        << "the others wait for the paced queue";
    EXPECT_TRUE(client.TakeSent().isEmpty());
    EXPECT_EQ(client->tables.ChannelRowCount, 3);
    // Three channels make four rows, because row 0 holds no channel.
    EXPECT_EQ(Channels().Rows(), 4);
    for (int row = 1; row <= 3; ++row) {
        // The settings list counts from 0 and the grid from 1: row 2 shows ChannelNames[1], which
        // is "#Two".
        EXPECT_EQ(Channels().CellText(row, 0), client->general.Settings.ChannelNames[row - 1]);
        EXPECT_EQ(Channels().CellText(row, 2), "0");
        EXPECT_EQ(Channels().CellText(row, 3), "0");
        EXPECT_EQ(Channels().CellText(row, 4), "Pending");
        EXPECT_EQ(client->tables.ChannelTable[row].GridRow, row);
    }
    EXPECT_FALSE(client->beepGate.BeepAllowed());
    EXPECT_TRUE(client->beepGate.ShouldIBeepTimer().isActive());
}

TEST_F(RegistrationTest, NickProblemsLogAndSendARandomNick) {
    const std::pair<const char*, const char*> cases[] = {
        {"433", "Duplicate nickname. Generating random nickname"},
        {"436", "Nickname collision. Generating random nickname"},
        {"432", "Invalid nickname. Generating random nickname"},
    };
    // Two groups of four letters from a to y: "abcd-wxya" fits, while "abcd-wxyz" does not,
    // because z is outside the range.
    static const QRegularExpression shape(QStringLiteral("^[a-y]{4}-[a-y]{4}$"));
    for (const auto& [reply, log] : cases) {
        client.Feed(QStringLiteral(":irc.test %1 * Tester :Nickname is already in use").arg(reply));
        EXPECT_EQ(client.LogMessages().last(), log);
        const QStringList sent = client.TakeSent();
        ASSERT_EQ(sent.size(), 1);
        // The prefix must be proved before the cut below: "nick " is five characters long, so
        // mid(5) leaves the bare nick.
        ASSERT_TRUE(sent[0].startsWith("nick "));
        const QString nick = sent[0].mid(5);
        EXPECT_TRUE(shape.match(nick).hasMatch()) << nick;
        // The current nick changes as soon as the command is sent, without waiting for the server
        // to accept it.
        EXPECT_EQ(client->general.CurrentNick, nick);
    }
    EXPECT_EQ(client->general.Settings.nick, "Tester") << "the nick setting is kept";
}

TEST_F(RegistrationTest, JoinResultsLogAndSetTheChannelStatus) {
    struct Case {
        const char* reply;
        const char* channel;
        QString log;
        int row;
        QString status;
    };
    // The log repeats the server's spelling, while the row is found in any case: "#two" is logged
    // as "#two" but sets row 2, configured as "#Two". The cases share one client, so a later reply
    // must replace an earlier status: row 1 goes from "Joined" to "Too many channels" and then to
    // "Error joining".
    const Case cases[] = {
        {"366", "#one", "Successfully joined #one", 1, "Joined"},
        {"474", "#two", "Banned from channel #two", 2, "Banned"},
        {"473", "#three", "Invite only channel #three", 3, "Invite only"},
        {"471", "#Two", "Channel #Two is full", 2, "Full"},
        {"405", "#one", "Error joining #one: Too many channels", 1, "Too many channels"},
        {"461", "#one", "Error joining #one", 1, "Error joining"},
        {"475", "#two", "Error joining #two", 2, "Error joining"},
        {"476", "#three", "Error joining #three", 3, "Error joining"},
        {"403", "#one", "Error joining #one", 1, "Error joining"},
    };
    for (const Case& c : cases) {
        client.Feed(QStringLiteral(":irc.test %1 Tester %2 :text").arg(c.reply, c.channel));
        EXPECT_EQ(client.LogMessages().last(), c.log);
        EXPECT_EQ(Channels().CellText(c.row, 4), c.status) << c.reply;
    }
    // A channel that is not in the settings is still logged, but it gets no row.
    client.Feed(QStringLiteral(":irc.test 366 Tester #elsewhere :End of NAMES list"));
    EXPECT_EQ(client.LogMessages().last(), "Successfully joined #elsewhere");
    EXPECT_EQ(Channels().Rows(), 4);
}

TEST_F(RegistrationTest, KickOfTheClientVersusKickOfABot) {
    const qsizetype logged = client->view.LogList.Count();
    client.Feed(QStringLiteral(":Op!o@h KICK #one XDCC|Bot :flooding"));
    // The kicked nick is compared with exact case, so "tester" counts as somebody else and neither
    // the log nor the status changes.
    client.Feed(QStringLiteral(":Op!o@h KICK #one tester :case differs, so not us"));
    EXPECT_EQ(client->view.LogList.Count(), logged);
    EXPECT_EQ(Channels().CellText(1, 4), "Pending");

    // The reason itself contains a colon. It must be kept whole and not cut at the second one.
    client.Feed(QStringLiteral(":Op!o@h KICK #Two Tester :no bots here: sorry"));
    EXPECT_EQ(client.LogMessages().last(), "Kicked from #Two by Op: no bots here: sorry");
    EXPECT_EQ(Channels().CellText(2, 4), "Kicked: no bots here: sorry");
    EXPECT_TRUE(client.TakeSent().isEmpty()) << "no rejoin";
}

TEST_F(RegistrationTest, OwnPartLogsInAnyCase) {
    // Unlike the kicked nick, the nick of a PART is matched in any case.
    client.Feed(QStringLiteral(":TESTER!t@h PART #one"));
    EXPECT_EQ(client.LogMessages().last(), "Left channel #one");
}

TEST_F(RegistrationTest, ErrorThatAnswersTheQuitVersusAnyOther) {
    // An ERROR line counts as the answer to our QUIT when it contains the version text, so the
    // setting has to match the line fed next.
    client->general.Settings.version = QStringLiteral("Gleaner v2.0.0");
    client.Feed(QStringLiteral("ERROR :\"Gleaner v2.0.0 - http://x/\""));
    EXPECT_EQ(client.LogMessages().last(), "Successfully disconnected from irc.test");
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Disconnect") << "left as it was";

    client.ConnectAndRegister();
    // The reason is what stands in the parentheses, here "Ping timeout".
    client.Feed(QStringLiteral("ERROR :Closing Link: Tester[host] (Ping timeout)"));
    EXPECT_EQ(client.LogMessages().last(), "Disconnected: Ping timeout");
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");

    client.ConnectAndRegister();
    // Without parentheses there is no reason to pick out, so the whole line is logged, its ERROR
    // prefix included.
    client.Feed(QStringLiteral("ERROR :Closing Link"));
    EXPECT_EQ(client.LogMessages().last(), "Disconnected: ERROR :Closing Link");

    client.ConnectAndRegister();
    client->general.Settings.version.clear();
    client.Feed(QStringLiteral("ERROR :anything ("));
    EXPECT_EQ(client.LogMessages().last(), "Successfully disconnected from irc.test")
        << "an empty version is found in any line";
}

TEST_F(RegistrationTest, PingCookieIsAnsweredInLowerCase) {
    // The cookie is taken from the server's text and the whole reply is lower case, so "PONG
    // 12AB34" is answered with "pong 12ab34".
    client.Feed(QStringLiteral(":irc.test 513 Tester :To connect type /QUOTE PONG 12AB34"));
    EXPECT_EQ(client.TakeSent(), QStringList{"pong 12ab34"});
    // The same numeric in other words gets no answer, even though it contains PONG and a number.
    client.Feed(QStringLiteral(":irc.test 513 Tester :Ping cookie PONG 99"));
    EXPECT_TRUE(client.TakeSent().isEmpty());
}

TEST_F(RegistrationTest, TopicsReachTheChannelsGrid) {
    // Leading spaces are dropped from a 332 topic, whereas a TOPIC line further down keeps its
    // own.
    client.Feed(QStringLiteral(":irc.test 332 Tester #one :   Welcome to one"));
    EXPECT_EQ(Channels().CellText(1, 1), "Welcome to one");
    // A changed topic sets column 2 back to "0", so a marker there shows whether the row was
    // touched.
    client->view.msgChannels.WriteCell(1, 2, QStringLiteral("marker"));
    client.Feed(QStringLiteral(":Op!o@h TOPIC #one :Welcome to one"));
    EXPECT_EQ(Channels().CellText(1, 2), "marker") << "an unchanged topic touches nothing";
    client.Feed(QStringLiteral(":Op!o@h TOPIC #one : New topic"));
    EXPECT_EQ(Channels().CellText(1, 1), " New topic");
    EXPECT_EQ(Channels().CellText(1, 2), "0");
    client.Feed(QStringLiteral(":irc.test 332 Tester #nowhere :ignored"));
    EXPECT_EQ(Channels().Rows(), 4);
}

TEST_F(RegistrationTest, RelayNickWhoisRepliesAndPassiveWarning) {
    // The setting and the reply differ in case on purpose: "friend" still matches "Friend", and
    // the log uses the server's spelling.
    client->general.Settings.dccrelaynick = QStringLiteral("Friend");
    client.Feed(QStringLiteral(":irc.test 401 Tester friend :No such nick/channel"));
    EXPECT_EQ(client.LogMessages().last(), "friend is not on IRC");
    const qsizetype logged = client->view.LogList.Count();
    // A nick other than the relay nick is not reported.
    client.Feed(QStringLiteral(":irc.test 401 Tester Stranger :No such nick/channel"));
    EXPECT_EQ(client->view.LogList.Count(), logged);
    client.Feed(QStringLiteral(":irc.test 311 Tester Friend ~f host * :Real Name"));
    EXPECT_EQ(client.LogMessages().last(), "Friend is on IRC");
    client.Feed(
        QStringLiteral(":irc.test 439 Tester :Please wait while we process your connection."));
    const QStringList log = client.LogMessages();
    // One 439 reply gives two log lines, the warning first and then the server's text. The space
    // at the end of the warning is part of the expected text.
    EXPECT_EQ(log[log.size() - 2], "Warning: Server requires passive mode. ");
    EXPECT_EQ(log.last(), "Please wait while we process your connection.");
}
