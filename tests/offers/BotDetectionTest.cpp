/*
 * Drives a whole client with raw server lines and checks how it picks bots out of the members of a
 * channel. A NAMES reply or a JOIN is held against the channel's filter words; a nick that passes
 * enters BotTable and PossibleBotsList, and a list request is queued in CommandsList unless
 * passive mode is on. A bot already known goes to WaitBotsList instead and is asked when a delay
 * timer fires, which the tests bring about by calling the tick method. Later tests follow bots
 * that leave, return or rename, and compare the nick index with a plain scan.
 */
#include <gtest/gtest.h>

#include "offers/ResetTables.h"
#include "support/TestClient.h"

class BotDetectionTest : public ::testing::Test {
protected:
    BotDetectionTest() {
        client.ApplyTestSettings({"#Lab", "#other"});
        client.ConnectAndRegister();
        client.Feed(QStringLiteral(":irc.test 001 Tester :Welcome"));
        // Whatever the login queued is dropped, so Queue() shows nothing but what the test body
        // causes.
        client->view.CommandsList.Clear();
    }
    // Plays one NAMES reply (353). Members are separated by blanks and may carry mode prefixes, so
    // prefix stripping runs before the filter judges a nick.
    void Names(const QString& channel, const QString& members) {
        client.Feed(QStringLiteral(":irc.test 353 Tester = %1 :%2").arg(channel, members));
    }
    QStringList Bots() const { return client.client->view.PossibleBotsList.Items(); }
    QStringList Queue() const { return client.client->view.CommandsList.Items(); }
    TestClient client;
};

TEST_F(BotDetectionTest, FilterMatchesWithoutCaseAndStoresTheChannelInLowerCase) {
    Names("#LAB", "@XDCC|Lab1 +SomeUser Tester zdccz");
    EXPECT_EQ(Bots(), (QStringList{"XDCC|Lab1", "zdccz"}));
    // Rows count from 1 in BotTable, ChannelTable and the channel grid, so the first bot and the
    // first channel are both found at 1.
    const BotEntry& bot = client->tables.BotTable[1];
    EXPECT_EQ(bot.Nick, "XDCC|Lab1");
    EXPECT_EQ(bot.Channel, "#lab");
    EXPECT_TRUE(bot.Present);
    EXPECT_EQ(Queue(), (QStringList{"privmsg XDCC|Lab1 :xdcc list", "privmsg zdccz :xdcc list"}));
    EXPECT_EQ(client->view.msgChannels.CellText(1, 3), "2");
    EXPECT_EQ(client->tables.ChannelTable[1].PossibleBots, 2);
    EXPECT_EQ(client->view.StatusBar.Text(),
              "Total possible bots:2. Total responded bots:0. Total serving bots:0");
}

TEST_F(BotDetectionTest, FilterWordsAreSplitLikeLineWords) {
    struct Case {
        QString filter;
        QString nick;
        bool bot;
    };
    // One blank ends a word, and a second blank stays on the word before it. With two blanks MyDCC
    // matches neither "dcc " nor "serv", while FileServ still matches the second word. An empty
    // filter matches no nick.
    const Case cases[] = {
        {"dcc serv", "FileServ", true},
        {"dcc serv", "MyDCC", true},
        {"dcc serv", "plainuser", false},
        {"dcc  serv", "MyDCC", false},  // the first word is "dcc " with its blank
        {"dcc  serv", "FileServ", true},
        {"", "XDCC|Any", false},
        {"dcc", "Tester", false},
    };
    for (const Case& c : cases) {
        client->general.ChannelBotTexts[0] = c.filter;
        EXPECT_EQ(client->botDetection.SearchTextIsInBot(c.nick, QStringLiteral("#lab")), c.bot)
            << c.filter << " / " << c.nick;
    }
    // This nick contains the filter word, so nothing but the comparison with CurrentNick can turn
    // it down.
    client->general.CurrentNick = QStringLiteral("MyDCCnick");
    client->general.ChannelBotTexts[0] = QStringLiteral("dcc");
    EXPECT_FALSE(client->botDetection.SearchTextIsInBot(QStringLiteral("MyDCCnick"), "#lab"))
        << "the client itself is never a bot";
    // A channel outside the settings has no filter words, so even a nick that would match
    // elsewhere is refused.
    EXPECT_FALSE(client->botDetection.SearchTextIsInBot(QStringLiteral("XDCC"), "#nowhere"));
}

TEST_F(BotDetectionTest, NamesLoseEveryModePrefixTheServerAnnounces) {
    client->general.ChannelBotTexts[0] = QStringLiteral("bot");
    // Before any 005: "~&@%+".
    Names("#lab", "@botA +botB +@botC ~botD  %botE &botF botG");
    EXPECT_EQ(Bots(), (QStringList{"botA", "botB", "botC", "botD", "botE", "botF", "botG"}));

    // A server that names its own prefixes: the others stay part of the name.
    client.Feed(
        QStringLiteral(":irc.test 005 Tester CHANTYPES=# PREFIX=(ov)@+ NICKLEN=30 :are "
                       "supported on this server"));
    // The announced set replaces the usual one instead of adding to it. Of "(ov)@+" the part
    // behind the bracket is kept, which makes "%" an ordinary character of a nick from here on.
    EXPECT_EQ(client->general.NickPrefixes, "@+");
    Names("#lab", "@+botH %botI");
    EXPECT_EQ(Bots().mid(7), (QStringList{"botH", "%botI"}));
}

// A half-op bot is asked by its name, and its replies, sent under that name, are its own.
TEST_F(BotDetectionTest, HalfOpBotIsAskedAndMatchedAsItself) {
    client.Feed(
        QStringLiteral(":irc.test 005 Tester PREFIX=(qaohv)~&@%+ CHANTYPES=#&+ :are "
                       "supported on this server"));
    Names("#lab", "%XDCC|Bot");
    EXPECT_EQ(Queue(), QStringList{"privmsg XDCC|Bot :xdcc list"});
    // The sender of a reply carries no prefix. Had the table stored "%XDCC|Bot", this line would
    // find no bot and its pack would be lost.
    client.Feed(QStringLiteral(":XDCC|Bot!~b@127.0.0.1 NOTICE Tester :#1 0x [1K] a.bin"));
    const int bot = FindBot(client->tables.BotTable, QStringLiteral("XDCC|Bot"));
    // FindBot answers 0 for an unknown nick. Row 0 holds no bot, so the test stops before using it
    // as an index.
    ASSERT_NE(bot, 0);
    EXPECT_TRUE(client->tables.BotTable[bot].Responded);
    EXPECT_EQ(client->tables.BotTable[bot].Packs[1].Description, "a.bin");
}

TEST_F(BotDetectionTest, ANewConnectionStartsFromTheUsualPrefixes) {
    // An empty PREFIX value empties the set rather than leaving the usual one, which gives the
    // reconnect below something to undo.
    client.Feed(QStringLiteral(":irc.test 005 Tester PREFIX= :are supported on this server"));
    EXPECT_TRUE(client->general.NickPrefixes.isEmpty());
    client->link.ConnectButtonClick();  // disconnect
    client.ConnectAndRegister();
    EXPECT_EQ(client->general.NickPrefixes, "~&@%+");
}

TEST_F(BotDetectionTest, ClientsOwnJoinIsNotABotButBotsJoiningAreAsked) {
    // The new nick would pass the filter, so the empty list after its JOIN can only come from the
    // check for the client's own nick.
    client->general.CurrentNick = QStringLiteral("xdcc-fan");
    client.Feed(QStringLiteral(":xdcc-fan!u@h JOIN :#lab"));
    EXPECT_TRUE(Bots().isEmpty());
    client.Feed(QStringLiteral(":XDCC|New!u@h JOIN :#Lab"));
    EXPECT_EQ(Bots(), QStringList{"XDCC|New"});
    EXPECT_EQ(Queue(), QStringList{"privmsg XDCC|New :xdcc list"});
}

TEST_F(BotDetectionTest, ListRequestsUseTheCtcpFormWithoutTheMessageOption) {
    // With msgoption off the request is enclosed in C1 on both sides; the other tests see the
    // plain form without it.
    client->general.Settings.msgoption = false;
    Names("#lab", "XDCC|Lab1");
    EXPECT_EQ(Queue(), QStringList{"privmsg XDCC|Lab1 :" + C1 + "xdcc list" + C1});
}

TEST_F(BotDetectionTest, PassiveModeAddsAndCountsButAsksNothing) {
    client->general.Settings.passive = 1;
    Names("#lab", "XDCC|Lab1");
    EXPECT_EQ(Bots(), QStringList{"XDCC|Lab1"});
    EXPECT_EQ(client->tables.PossibleBotCount, 1);
    EXPECT_TRUE(Queue().isEmpty());
    // The bot is known by now, so its JOIN puts it on the wait list even in passive mode. The tick
    // must still empty that list, or names would pile up there without ever being asked.
    client.Feed(QStringLiteral(":XDCC|Lab1!u@h JOIN :#lab"));
    EXPECT_EQ(client->view.WaitBotsList.Items(), QStringList{"XDCC|Lab1"});
    client->botDetection.WaitBeforeAskingTimerTick();
    EXPECT_TRUE(Queue().isEmpty());
    EXPECT_TRUE(client->view.WaitBotsList.IsEmpty());
}

TEST_F(BotDetectionTest, ReturningBotIsReaskedAfterARandomDelay) {
    Names("#lab", "XDCC|Lab1");
    // The first sighting was asked at once. Removing that request leaves the queue free to show
    // the delayed one.
    client->view.CommandsList.Clear();
    auto& timer = client->botDetection.WaitBeforeAskingTimer();
    client.Feed(QStringLiteral(":XDCC|Lab1!u@h JOIN :#LAB"));
    EXPECT_EQ(Bots(), QStringList{"XDCC|Lab1"}) << "known bots are not added again";
    EXPECT_EQ(client->view.WaitBotsList.Items(), QStringList{"XDCC|Lab1"});
    for (int i = 0; i < 3; ++i) {
        // Waiting nicks are compared without case, so these joins are the same bot and the list
        // keeps its one entry.
        client.Feed(QStringLiteral(":xdcc|lab1!u@h JOIN :#lab"));
    }
    EXPECT_EQ(client->view.WaitBotsList.Items(), QStringList{"XDCC|Lab1"})
        << "a bot that joins again while it waits is asked once";
    EXPECT_TRUE(timer.isActive());
    // The delay is random, so the test can only hold it to its bounds: at least one millisecond,
    // at most a minute.
    EXPECT_GE(timer.interval(), 1);
    EXPECT_LE(timer.interval(), 60000);
    EXPECT_TRUE(Queue().isEmpty());
    // Calling the tick replaces the wait. It turns the waiting nicks into queued requests, empties
    // the list and stops the timer.
    client->botDetection.WaitBeforeAskingTimerTick();
    EXPECT_EQ(Queue(), QStringList{"privmsg XDCC|Lab1 :xdcc list"});
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(client->view.WaitBotsList.IsEmpty());

    // Seen on another channel: present again, but not asked again.
    client->view.CommandsList.Clear();
    client.Feed(QStringLiteral(":XDCC|Lab1!u@h JOIN :#other"));
    EXPECT_TRUE(client->view.WaitBotsList.IsEmpty());
    EXPECT_TRUE(client->tables.BotTable[1].Present);
}

TEST_F(BotDetectionTest, DeparturesAndReturnsRecolourTheOffers) {
    Names("#lab", "XDCC|Lab1");
    const QString prefix = QStringLiteral(":XDCC|Lab1!b@h NOTICE Tester :");
    // A complete list in the order a bot sends it: request syntax, slots, packs, and the closing
    // line that turns the packs into grid rows. One open slot makes those rows green.
    for (const char* text : {"** To request a file type: \"/msg XDCC|Lab1 xdcc send #x\" **",
                             "** 2 packs **  1 of 1 slots open", "#1  0x [1K] a.bin",
                             "#2  0x [2K] b.bin", "Total Offered: 3 KB"}) {
        client.Feed(prefix + QString::fromLatin1(text));
    }
    const Grid& offers = client->view.msgOffers;
    ASSERT_EQ(offers.Rows(), 3);
    const auto colours = [&] {
        return std::make_pair(offers.CellForeColor(1, 2), offers.CellForeColor(2, 2));
    };
    EXPECT_EQ(colours(), std::make_pair(OfferColours::Green, OfferColours::Green));
    // Three ways of leaving must have the same effect. In the KICK the bot is the target and
    // someone else the sender, so the nick has to be taken from the parameters.
    const QString departures[] = {":XDCC|Lab1!b@h PART #lab", ":XDCC|Lab1!b@h QUIT :bye",
                                  ":Op!o@h KICK #lab XDCC|Lab1 :out"};
    for (const QString& departure : departures) {
        client.Feed(departure);
        EXPECT_EQ(colours(), std::make_pair(OfferColours::SlateGrey, OfferColours::SlateGrey));
        EXPECT_FALSE(client->tables.BotTable[1].Present);
        client.Feed(QStringLiteral(":XDCC|Lab1!b@h JOIN :#lab"));
        // The rows turn blue on a return, not green again, although the last slots line told of a
        // free slot. The second and third departures therefore start from blue rows.
        EXPECT_EQ(colours(), std::make_pair(OfferColours::Blue, OfferColours::Blue));
        EXPECT_TRUE(client->tables.BotTable[1].Present);
    }
    // One bot in row 1 and the spare row behind it give 2. A higher bound would mean that a return
    // had added the bot a second time.
    EXPECT_EQ(client->tables.BotTable.UpperBound(), 2) << "the entry stays";
}

// In passive mode nothing is asked: a newcomer who waits for offers is told why, once.
TEST_F(BotDetectionTest, PassiveModeSaysOnceWhyNoOffersComeAMinuteAfterTheJoin) {
    struct Case {
        const char* what;
        std::int16_t passive;
        bool botPresent;
        bool botPosted;
        bool told;
    };
    const Case cases[] = {
        {"passive, a bot, no offers", 1, true, false, true},
        {"not passive", 0, true, false, false},
        {"no bot in the channel", 1, false, false, false},
        {"the bot posted its list", 1, true, true, false},
    };
    for (const Case& c : cases) {
        // The hint is given once per connection, so a client shared between the cases would carry
        // that state from one to the next.
        TestClient fresh;
        fresh.ApplyTestSettings({"#Lab", "#other"});
        fresh->general.Settings.passive = c.passive;
        fresh.ConnectAndRegister();
        fresh.Feed(QStringLiteral(":irc.test 001 Tester :Welcome"));
        fresh.Feed(QStringLiteral(":irc.test 353 Tester = #lab :Tester %1")
                       .arg(c.botPresent ? "XDCC|Lab1" : "someone"));
        fresh.Feed(QStringLiteral(":irc.test 366 Tester #lab :End of NAMES list"));
        fresh.Feed(QStringLiteral(":irc.test 366 Tester #other :End of NAMES list"));
        EXPECT_EQ(fresh->channels.PassiveHintTimer().isActive(), c.passive == 1) << c.what;
        EXPECT_EQ(fresh->channels.PassiveHintTimer().interval(), 60000) << c.what;
        if (c.botPosted) {
            // A serving bot in the channel stands for a list that was posted, and that is enough
            // to keep the hint back.
            fresh->tables.ChannelTable[1].ServingBots = 1;
        }
        // The log already holds lines from the connection; the count taken here separates what the
        // tick adds.
        const qsizetype before = fresh.LogMessages().size();
        fresh->channels.PassiveHintTimerTick();
        const QStringList added = fresh.LogMessages().mid(before);
        if (!c.told) {
            EXPECT_TRUE(added.isEmpty()) << c.what;
            continue;
        }
        // The names of two channels have ended, yet one message comes, for the channel with a bot.
        // It spells the name as in the settings, "#Lab", not as the server sent it.
        ASSERT_EQ(added.size(), 1) << c.what;
        EXPECT_EQ(
            added[0],
            "Passive mode is on: bots are not asked for their lists, so offers on #Lab "
            "come only when a bot posts them. To ask the bots, turn off \"Passive Mode\" on the "
            "Options tab of Preferences and Connect again.");
        // Joined again on the same connection: said once only.
        fresh.Feed(QStringLiteral(":irc.test 366 Tester #lab :End of NAMES list"));
        EXPECT_FALSE(fresh->channels.PassiveHintTimer().isActive()) << "said once";
    }
}

// Known bots named again wait once each, whatever case their nicks come in, and wait again once
// they have been asked.
TEST_F(BotDetectionTest, KnownBotsNamedAgainWaitOnceEachUntilAsked) {
    Names("#lab", "XDCC|Lab1 XDCC|Lab2 XDCC|Lab3");
    client->view.CommandsList.Clear();
    const QStringList waiting = {"XDCC|Lab1", "XDCC|Lab2", "XDCC|Lab3"};
    // The second round shows that the tick also forgets who was waiting. A nick remembered past it
    // would keep its bot from being listed again.
    for (int round = 0; round < 2; ++round) {
        Names("#lab", "XDCC|Lab1 XDCC|Lab2 XDCC|Lab3");
        // The same bots in other spellings and with a prefix must add no entry, and the requests
        // use the nick as it was first stored.
        Names("#lab", "xdcc|lab1 @XDCC|LAB2 XDCC|Lab3");
        EXPECT_EQ(client->view.WaitBotsList.Items(), waiting) << round;
        client->botDetection.WaitBeforeAskingTimerTick();
        EXPECT_EQ(Queue(),
                  (QStringList{"privmsg XDCC|Lab1 :xdcc list", "privmsg XDCC|Lab2 :xdcc list",
                               "privmsg XDCC|Lab3 :xdcc list"}))
            << round;
        EXPECT_TRUE(client->view.WaitBotsList.IsEmpty());
        client->view.CommandsList.Clear();
    }
}

// What a scan of every row finds, to hold the nick index to.
int ScannedBot(const BotTableType& bots, const QString& nick, Qt::CaseSensitivity cs) {
    // 0 means no match, since rows start at 1. The loop goes on after a match, so among equal
    // nicks the last row wins, and the index is held to that choice. The row at UpperBound() is
    // the spare one and is left out.
    int found = 0;
    for (int i = 1; i < bots.UpperBound(); ++i) {
        if (bots[i].Nick.compare(nick, cs) == 0) {
            found = i;
        }
    }
    return found;
}

// The index finds what a scan finds through every way bots come, go and change their names,
// and through a reset of the tables.
TEST_F(BotDetectionTest, NickIndexFindsWhatAScanFindsThroughEveryChange) {
    struct Step {
        const char* line;  // empty: the tables are reset
        int liveBots;
    };
    // The count follows the table, not who is in the channel: PART, QUIT and KICK leave it at 4.
    // The rename alone leaves it at 3, and the JOIN under the new nick adds the fourth row. Of the
    // two nicks then named on #other, XDCC|Lab3 is known, so 4 becomes 5.
    const Step steps[] = {
        {":irc.test 353 Tester = #lab :@XDCC|Lab1 +xdcc|Two Tester User", 2},
        {":XDCC|Lab3!b@h JOIN :#lab", 3},
        {":XDCC|LAB1!b@h JOIN :#other", 3},
        {":XDCC|Lab1!b@h NICK :XDCC|Renamed", 3},
        {":XDCC|Renamed!b@h JOIN :#lab", 4},
        {":xdcc|two!b@h PART #lab", 4},
        {":XDCC|Lab3!b@h QUIT :bye", 4},
        {":Op!o@h KICK #lab XDCC|Renamed :out", 4},
        {":irc.test 353 Tester = #other :XDCC|Other1 XDCC|Lab3", 5},
        {"", 0},
        {":irc.test 353 Tester = #lab :XDCC|Lab3 XDCC|Lab1", 2},
    };
    // Spellings that differ in case keep the two lookups apart: "XDCC|TWO" matches the stored
    // "xdcc|Two" in FindBot but not in FindExact. "Nobody" and the empty nick cover a search that
    // finds nothing.
    const QStringList asked = {"XDCC|Lab1", "xdcc|lab1",    "XDCC|LAB1",   "xdcc|Two", "XDCC|TWO",
                               "XDCC|Lab3", "XDCC|Renamed", "XDCC|Other1", "User",     "Nobody",
                               ""};
    for (const Step& step : steps) {
        const QString line = QString::fromLatin1(step.line);
        if (line.isEmpty()) {
            // The index must be emptied together with the rows. A leftover entry would point to a
            // row that is gone, and the bots of the next step would pass for known ones.
            ResetTables(client->view, client->view, client->tables, client->beepGate);
        } else {
            client.Feed(line);
        }
        const BotTableType& bots = client->tables.BotTable;
        ASSERT_EQ(bots.LiveCount(), step.liveBots) << step.line;
        for (const QString& nick : asked) {
            EXPECT_EQ(FindBot(bots, nick), ScannedBot(bots, nick, Qt::CaseInsensitive))
                << step.line << " / " << nick.toStdString();
            EXPECT_EQ(bots.FindExact(nick), ScannedBot(bots, nick, Qt::CaseSensitive))
                << step.line << " / " << nick.toStdString();
        }
    }
}
