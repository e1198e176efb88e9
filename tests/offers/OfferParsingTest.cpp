/*
 * Feeds list lines as bots send them and checks what becomes of them in the bot's entry, the
 * offers grid, the counters and the sounds. Pack lines only fill the entry's packs; slots, request
 * syntax and advertisement are kept beside them. The closing "Total Offered" line then adds a grid
 * row for each new pack, provided the request syntax is known, and makes the bot a serving one.
 * Slots lines that come later rewrite the rows already there. Two tests replay recorded server
 * lines, and the last three follow the gate that holds back the new-bot sound.
 */
#include <gtest/gtest.h>

#include "support/HeapInUse.h"
#include "support/TestClient.h"
#include "support/Transcript.h"

namespace {
const QString kSyntax = QStringLiteral("** To request a file type: \"/msg Bot xdcc send #x\" **");
}

class OfferParsingTest : public ::testing::Test {
protected:
    OfferParsingTest() {
        client.ApplyTestSettings({"#lab"});
        client.ConnectAndRegister();
        client.Feed(QStringLiteral(":irc.test 001 Tester :Welcome"));
        // DccBot is named first and so gets row 1, which Bot() relies on. XDCC|Other is a second
        // known bot that stays silent until a test speaks for it.
        client.Feed(QStringLiteral(":irc.test 353 Tester = #lab :DccBot XDCC|Other"));
    }
    // Sends one line from the bot to the client, as a NOTICE unless the test asks for a PRIVMSG;
    // list lines are read from either.
    void FromBot(const QString& text, const QString& command = QStringLiteral("NOTICE")) {
        client.Feed(QStringLiteral(":DccBot!b@host %1 Tester :%2").arg(command, text));
    }
    BotEntry& Bot() { return client->tables.BotTable[1]; }
    const Grid& Offers() { return client->view.msgOffers; }
    TestClient client;
};

TEST_F(OfferParsingTest, PackLinesFillThePacks) {
    struct Case {
        QString text;
        int number;  // -1: not a pack line
        QString description;
        QString size;
    };
    // The expected texts start two characters behind the "]": in "#4 5x ]odd[ order" it is at 6,
    // so the description begins at 8 with "dd[". Without a "]" just the "#" is dropped and the
    // number stays in the text. A size needs the brackets in order; it loses leading blanks but
    // keeps trailing ones, as in "600K ".
    const Case cases[] = {
        {"#1  0x [  1K] lab-1KiB.bin", 1, "lab-1KiB.bin", "1K"},
        {"#2 3x [600K ] name with #7 inside", 2, "name with #7 inside", "600K "},
        {"#3 no brackets here", 3, "3 no brackets here", ""},
        {"#4 5x ]odd[ order", 4, "dd[ order", ""},  // the character after "]" is skipped
        {"#05 leading zero", -1, "", ""},
        {"#6a letter", -1, "", ""},
        {"# 7 empty candidate", -1, "", ""},
        {"#8", -1, "", ""},
        {"#x #9 later hash counts", 9, "x #9 later hash counts", ""},
        {"#-3 negative", -2, "", ""},
        {"#40000 too large", -2, "", ""},
    };
    for (const Case& c : cases) {
        // Lines expected to be refused must leave this bound alone. That holds for -1 and -2
        // alike; the -2 rows do carry a number, but -3 and 40000 are outside the range, which ends
        // at 32767.
        const int before = Bot().PacksUpperBound();
        FromBot(c.text);
        if (c.number < 0) {
            EXPECT_EQ(Bot().PacksUpperBound(), before) << c.text;
            continue;
        }
        // The bound is checked first, so a line that was wrongly refused stops the test here
        // instead of at an index past the last pack.
        ASSERT_GE(Bot().PacksUpperBound(), c.number) << c.text;
        const PackEntry& pack = Bot().Packs[c.number];
        EXPECT_EQ(pack.Number, c.number);
        EXPECT_EQ(pack.Description, c.description) << c.text;
        EXPECT_EQ(pack.Size, c.size) << c.text;
        EXPECT_TRUE(pack.NewOffer);
    }
    // An empty grid has two rows, the heading and a blank one. The first offer fills the blank
    // row, so three offers make four rows.
    EXPECT_EQ(Offers().Rows(), 2) << "pack lines alone add no rows";
}

TEST_F(OfferParsingTest, GapsInPackNumbersLeaveEmptyElementsWithoutRows) {
    FromBot(kSyntax);
    for (const char* line : {"#1 [1K] one", "#2 [2K] two", "#5 [5K] five", "Total Offered: 8 KB"}) {
        FromBot(QString::fromLatin1(line));
    }
    EXPECT_EQ(Bot().PacksUpperBound(), 5);
    EXPECT_TRUE(Bot().Packs[3].Description.isEmpty());
    // OfferRow 0 means that the pack has no row. Grid rows are counted by offers and not by pack
    // numbers, so pack 5 lands in row 3.
    EXPECT_EQ(Bot().Packs[4].OfferRow, 0);
    ASSERT_EQ(Offers().Rows(), 4);
    EXPECT_EQ(Offers().CellText(1, 2), "one");
    EXPECT_EQ(Offers().CellText(2, 2), "two");
    EXPECT_EQ(Offers().CellText(3, 2), "five");
}

// A bot picks its pack numbers: one line numbered 32767 sets the bound that high, but only the
// packs that were listed hold entries, whatever walks the table afterwards.
TEST_F(OfferParsingTest, AHighPackNumberStoresOnlyTheListedPack) {
    FromBot(kSyntax);
    FromBot(QStringLiteral("** 1 pack **  1 of 2 slots open"));
    FromBot(QStringLiteral("#32767 x [1K] y"));
    FromBot(QStringLiteral("Total Offered: 1 KB"));
    // The slots line and the JOIN below both make the client go over the packs of a bot that has
    // rows, and neither may store entries for the numbers in between.
    FromBot(QStringLiteral("** 1 pack **  2 of 2 slots open"));
    client.Feed(QStringLiteral(":DccBot!b@host JOIN :#lab"));
    ASSERT_EQ(Bot().PacksUpperBound(), 32767);
    EXPECT_EQ(Bot().Packs[32767].Description, "y");
    EXPECT_NE(Bot().Packs[32767].OfferRow, 0);
    EXPECT_TRUE(Bot().Packs[32766].Description.isEmpty());
    // Counted last on purpose: the read of pack 32766 just above must not have created an entry
    // either.
    EXPECT_EQ(Bot().Packs.StoredCount(), 1);
}

// A hostile bot lists only the highest numbers a pack may have: what the client keeps for the
// bot grows by a few entries and its rows, not by the numbers.
TEST_F(OfferParsingTest, HighPackNumbersCostOnlyTheirEntries) {
    // Taken before the bot's first line, so the entry, its packs and its rows are all part of the
    // growth measured.
    const std::size_t before = HeapInUse();
    FromBot(kSyntax);
    for (const int number : {32767, 32766, 20000}) {
        FromBot(QStringLiteral("#%1 1x [1K] pack%1.bin").arg(number));
    }
    FromBot(QStringLiteral("Total Offered: 3 KB"));
    // Measured before the checks, so that memory used by them is not counted.
    const std::size_t held = HeapGrownSince(before);
    ASSERT_EQ(Bot().PacksUpperBound(), 32767);
    EXPECT_EQ(Bot().Packs.StoredCount(), 3);
    EXPECT_EQ(Offers().Rows(), 4);
    // 32767 elements of one pointer each would be 256 KiB.
    EXPECT_LT(held, 64u * 1024) << held;
}

TEST_F(OfferParsingTest, ClosingLineAddsRowsInPackOrderAndMakesTheBotServingOnce) {
    FromBot(QStringLiteral("** Brand new files daily **"));
    FromBot(QStringLiteral("** 2 packs **  0 of 3 slots open"));
    // Pack 2 is sent before pack 1 to show that rows follow the pack numbers and not the order of
    // arrival. The syntax also comes after the packs, which is early enough because rows are made
    // by the closing line.
    FromBot(QStringLiteral("#2  0x [2M] second.bin"));
    FromBot(QStringLiteral("#1  0x [1M] first.bin"));
    FromBot(kSyntax);
    FromBot(QStringLiteral("Total Offered: 3 MB  Total Transferred: 0 MB"));
    ASSERT_EQ(Offers().Rows(), 3);
    // One value per column: nick, size, description, free slots, total slots, channel and
    // advertisement. The last four are the bot's and are copied into the row of each pack.
    const QStringList row1 = {
        "DccBot", "1M", "first.bin", "0", "3", "#lab", "Brand new files daily"};
    for (int col = 0; col < 7; ++col) {
        EXPECT_EQ(Offers().CellText(1, col), row1[col]) << col;
    }
    EXPECT_EQ(Offers().CellText(2, 2), "second.bin");
    EXPECT_EQ(Offers().CellForeColor(1, 2), OfferColours::Blue) << "no free slot";
    EXPECT_EQ(Bot().Packs[1].OfferRow, 1);
    // A pack stays new until it has a row. With the mark gone, the next closing line passes it
    // over, which is why a repeated list adds nothing.
    EXPECT_FALSE(Bot().Packs[1].NewOffer);
    EXPECT_EQ(Bot().RequestMethod, "msg");
    EXPECT_EQ(client->tables.ServingBotCount, 1);
    EXPECT_EQ(client->tables.ChannelTable[1].ServingBots, 1);
    EXPECT_EQ(client->view.msgChannels.CellText(1, 2), "1");
    EXPECT_EQ(client->view.StatusBar.Text(),
              "Total possible bots:2. Total responded bots:1. Total serving bots:1");

    // The same list again changes nothing; a changed description gets a second row.
    FromBot(QStringLiteral("#1  0x [1M] first.bin"));
    // A pack is new again when its description changes. It then gets row 3, and its OfferRow moves
    // there from 2.
    FromBot(QStringLiteral("#2  0x [9M] second.bin, repacked"));
    FromBot(QStringLiteral("Total Offered: 3 MB  Total Transferred: 0 MB"));
    ASSERT_EQ(Offers().Rows(), 4);
    EXPECT_EQ(Offers().CellText(3, 1), "9M");
    EXPECT_EQ(Offers().CellText(2, 2), "second.bin") << "the old row stays";
    EXPECT_EQ(Bot().Packs[2].OfferRow, 3);
    // The second closing line finds the bot serving already, so it must not be counted again.
    EXPECT_EQ(client->tables.ServingBotCount, 1);
}

TEST_F(OfferParsingTest, BotWithoutRequestSyntaxNeverGetsRows) {
    FromBot(QStringLiteral("** To request a file type: ask nicely **"));
    FromBot(QStringLiteral("#1  0x [1M] first.bin"));
    FromBot(QStringLiteral("Total Offered: 1 MB"));
    EXPECT_TRUE(Offers().CellText(1, 2).isEmpty());
    // The closing line made no row but left the pack marked as new, so the pack need not be sent
    // again once the syntax is known.
    EXPECT_TRUE(Bot().Packs[1].NewOffer);
    FromBot(QStringLiteral("** To request a file type: \"/ctcp Bot xdcc send #x\" or /msg **"));
    FromBot(QStringLiteral("Total Offered: 1 MB"));
    EXPECT_EQ(Offers().CellText(1, 2), "first.bin")
        << "rows come with the first closing line once it is known";
    // The line names both commands; the one it names first, "/ctcp", becomes the method.
    EXPECT_EQ(Bot().RequestMethod, "ctcp");
}

TEST_F(OfferParsingTest, SlotsLinesRewriteFreeSlotsAndColours) {
    FromBot(kSyntax);
    FromBot(QStringLiteral("** 2 packs **  0 of 2 slots open"));
    FromBot(QStringLiteral("#1  0x [1M] first.bin"));
    FromBot(QStringLiteral("#2  0x [2M] second.bin"));
    FromBot(QStringLiteral("Total Offered: 3 MB"));
    // Just the free slots reach the existing rows. The total goes from 2 to 4 in the bot's entry,
    // while column 4 keeps the 2 from the time the row was made.
    FromBot(QStringLiteral("** 2 packs **  2 of 4 slots open"));
    for (int row = 1; row <= 2; ++row) {
        EXPECT_EQ(Offers().CellText(row, 3), "2");
        EXPECT_EQ(Offers().CellText(row, 4), "2") << "total slots keep the value of the row";
        EXPECT_EQ(Offers().CellForeColor(row, 2), OfferColours::Green);
    }
    EXPECT_EQ(Bot().TotalSlots, 4);
    // The same kind of line as a PRIVMSG has the same effect, and with no slot free the rows turn
    // from green to blue.
    FromBot(QStringLiteral("** 2 packs **  0 of 4 slots open"), QStringLiteral("PRIVMSG"));
    EXPECT_EQ(Offers().CellText(1, 3), "0");
    EXPECT_EQ(Offers().CellForeColor(2, 2), OfferColours::Blue);
}

TEST_F(OfferParsingTest, NegativeFreeSlotsLeaveTheColour) {
    FromBot(kSyntax);
    FromBot(QStringLiteral("** 1 packs **  -1 of 2 slots open"));
    FromBot(QStringLiteral("#1  0x [1M] first.bin"));
    FromBot(QStringLiteral("Total Offered: 1 MB"));
    EXPECT_EQ(Offers().CellText(1, 3), "-1");
    // Green stands for free slots above zero and blue for none. -1 is neither, so the cell was
    // never given a colour.
    EXPECT_FALSE(Offers().CellForeColor(1, 2).isValid());
}

TEST_F(OfferParsingTest, OnlyKnownBotsCountAndTheFirstResponseOnce) {
    client.Feed(QStringLiteral(":irc.test NOTICE Tester :#1 [1K] from the server"));
    client.Feed(QStringLiteral(":Stranger!s@h NOTICE Tester :#1 [1K] not a bot"));
    // A sender is matched to its bot by the exact nick, so "dccbot" is not DccBot here, although
    // filter and wait list ignore case.
    client.Feed(QStringLiteral(":dccbot!b@h NOTICE Tester :#1 [1K] case differs"));
    EXPECT_TRUE(client->view.RespondedBotsList.IsEmpty());
    EXPECT_EQ(Bot().PacksUpperBound(), 0);
    // Any line from a known bot counts as its response, even one that belongs to no list. The
    // second line finds Responded set and is not counted again.
    FromBot(QStringLiteral("hello"));
    FromBot(QStringLiteral("#1 [1K] a"));
    EXPECT_EQ(client->view.RespondedBotsList.Items(), QStringList{"DccBot"});
    EXPECT_EQ(client->tables.RespondedBotCount, 1);
    EXPECT_TRUE(Bot().Responded);
}

// A DCC offer is no list line, whatever its file name says; it still counts as the bot's
// response.
TEST_F(OfferParsingTest, DccOffersCountAsResponseButAreNeverListLines) {
    FromBot(kSyntax);
    FromBot(QStringLiteral("** 1 packs **  1 of 2 slots open"));
    FromBot(QStringLiteral("#1  0x [1M] first.bin"));
    // File names made to look like a pack and slots line, a closing line and a request-syntax
    // line. Each is sent as a PRIVMSG and as a NOTICE, since list lines are read from both.
    const QStringList names = {
        "\"#2 9 of 9 slots open\"",
        "\"Total Offered: 1 MB\"",
        "\"** To request a file type: /ctcp **\"",
    };
    const int rows = Offers().Rows();
    for (const QString& name : names) {
        FromBot(C1 + "DCC SEND " + name + " 2130706433 41000 1024" + C1, "PRIVMSG");
        FromBot(C1 + "DCC SEND " + name + " 2130706433 41000 1024" + C1);
    }
    EXPECT_EQ(Bot().FreeSlots, 1) << "no slots line";
    EXPECT_EQ(Bot().TotalSlots, 2);
    EXPECT_EQ(Bot().PacksUpperBound(), 1) << "no pack line";
    EXPECT_EQ(Bot().RequestMethod, "msg") << "no request-syntax line";
    EXPECT_EQ(Offers().Rows(), rows) << "no closing line";

    // A bot's first line may be its offer: the answer to a link that named it.
    TestClient other;
    other.ApplyTestSettings({"#lab"});
    other.ConnectAndRegister();
    other.Feed(QStringLiteral(":irc.test 001 Tester :Welcome"));
    other.Feed(QStringLiteral(":irc.test 353 Tester = #lab :DccBot"));
    other.Feed(":DccBot!b@host PRIVMSG Tester :" + C1 + "DCC SEND f.bin 2130706433 41000 1" + C1);
    EXPECT_EQ(other->view.RespondedBotsList.Items(), QStringList{"DccBot"});
    EXPECT_EQ(other->tables.RespondedBotCount, 1);
}

TEST_F(OfferParsingTest, NewRowsScrollIntoViewUnlessFindHasTheFocus) {
    Grid& offers = client->view.msgOffers;
    // The grid's Tag steers the scrolling. With this value the two new rows leave the view at row
    // 1; with "scroll" the row added last becomes the top one.
    offers.Tag = QStringLiteral("don't scroll");
    FromBot(kSyntax);
    FromBot(QStringLiteral("#1 [1K] a"));
    FromBot(QStringLiteral("#2 [1K] b"));
    FromBot(QStringLiteral("Total Offered: 2 KB"));
    EXPECT_EQ(offers.TopRow(), 1);
    offers.Tag = QStringLiteral("scroll");
    FromBot(QStringLiteral("#3 [1K] c"));
    FromBot(QStringLiteral("Total Offered: 3 KB"));
    EXPECT_EQ(offers.TopRow(), 3);
}

// Lines recorded from Debian's iroffer, which words three lines differently.
TEST_F(OfferParsingTest, RealBotListFromTheTranscriptFillsTheGrid) {
    TestClient lister;
    lister.ApplyTestSettings({"#lab"});
    lister->general.Settings.nick = QStringLiteral("Lister");
    lister.ConnectAndRegister();
    const QStringList lines = ServerLinesOf(QStringLiteral("02-xdcc-list-Lab1.txt"));
    // A transcript that is missing or cut short would otherwise surface as a string of puzzling
    // failures below.
    ASSERT_GT(lines.size(), 30);
    for (const QString& line : lines) {
        lister.Feed(line);
    }
    const BotTableType& bots = lister->tables.BotTable;
    const int lab1 = FindBot(bots, QStringLiteral("XDCC|Lab1"));
    ASSERT_NE(lab1, 0);
    const BotEntry& bot = bots[lab1];
    EXPECT_EQ(bot.RequestMethod, "msg") << "\"To request a file, type\" states the syntax";
    EXPECT_EQ(bot.FreeSlots, 1) << "\"1 of 1 slot open\" is a slots line";
    EXPECT_EQ(bot.TotalSlots, 1);
    EXPECT_EQ(bot.AdLine, "Gleaner lab bot 1 credit line")
        << "the details line is not an advertisement";
    const Grid& offers = lister->view.msgOffers;
    const QStringList descriptions = {"lab-1KiB.bin", "lab-600KiB.bin", "lab-20MiB.bin",
                                      "lab file with spaces.bin",
                                      QStringLiteral("l\u00e4b-\u00f1\u00e4m\u00e9-\u00fcber.bin")};
    const QStringList sizes = {"1K", "600K", "20M", "300K", "2K"};
    int rows = 0;
    for (int row = 1; row < offers.Rows(); ++row) {
        // The transcript can bring rows of other bots too, so just this bot's rows are compared.
        // The counter doubles as the index of the next expected pack and therefore moves on only
        // with a match.
        if (offers.CellText(row, 0) != QLatin1String("XDCC|Lab1")) {
            continue;
        }
        EXPECT_EQ(offers.CellText(row, 2), descriptions[rows]);
        EXPECT_EQ(offers.CellText(row, 1), sizes[rows]);
        EXPECT_EQ(offers.CellText(row, 3), "1");
        ++rows;
    }
    EXPECT_EQ(rows, 5) << "one row per pack, added once although the list came three times";
}

TEST_F(OfferParsingTest, SecondRealBotWithPluralSlotsAndChannelPosts) {
    TestClient lister;
    lister.ApplyTestSettings({"#lab"});
    lister->general.Settings.nick = QStringLiteral("ListLab2");
    lister.ConnectAndRegister();
    for (const QString& line : ServerLinesOf(QStringLiteral("02-xdcc-list-Lab2.txt"))) {
        lister.Feed(line);
    }
    const int lab2 = FindBot(lister->tables.BotTable, QStringLiteral("XDCC|Lab2"));
    ASSERT_NE(lab2, 0);
    const BotEntry& bot = lister->tables.BotTable[lab2];
    EXPECT_EQ(bot.FreeSlots, 2);
    EXPECT_EQ(bot.TotalSlots, 2);
    EXPECT_EQ(bot.Packs[2].Description, "Bot two eight MiB file [described]");
    EXPECT_EQ(bot.Packs[2].Size, "8.0M");
    EXPECT_TRUE(bot.AdLine.isEmpty());
    // A row number other than 0 shows that the list was closed and that pack 3 reached the grid.
    EXPECT_NE(bot.Packs[3].OfferRow, 0);
}

// The new-bot sound waits for the gate that the welcome closed: five seconds per bot found,
// once more than ten bots are known.
TEST_F(OfferParsingTest, NewServingBotSoundsOnlyOnceTheGateHasOpened) {
    client->general.Settings.sounds = 1;
    // Syntax, one pack and the closing line are the least a bot must send to become a serving one,
    // which is the moment the sound belongs to.
    const auto serve = [this](const QString& nick) {
        for (const QString& text :
             {kSyntax, QStringLiteral("#1 [1K] a"), QStringLiteral("Total Offered: 1 KB")}) {
            client.Feed(QStringLiteral(":%1!b@host NOTICE Tester :%2").arg(nick, text));
        }
    };
    // This bot is serving from now on and can cause no sound later, so the check with the open
    // gate needs the other one.
    serve(QStringLiteral("XDCC|Other"));
    EXPECT_TRUE(client.sounds.played.isEmpty()) << "the gate is closed after the welcome";

    client.Feed(
        QStringLiteral(":irc.test 353 Tester = #lab :dcc1 dcc2 dcc3 dcc4 dcc5 dcc6 dcc7 "
                       "dcc8 dcc9"));
    // Two bots from the fixture and nine new ones make 11, and the spare row raises the bound to
    // 12. At five ticks for each, the gate opens on tick 60: the loop stops after 59 and the
    // single tick behind it makes the difference.
    const int upperBound = client->tables.BotTable.UpperBound();
    ASSERT_EQ(upperBound, 12);
    for (int second = 1; second < 5 * upperBound; ++second) {
        client->beepGate.ShouldIBeepTimerTick();
    }
    EXPECT_FALSE(client->beepGate.BeepAllowed());
    client->beepGate.ShouldIBeepTimerTick();
    ASSERT_TRUE(client->beepGate.BeepAllowed());

    serve(QStringLiteral("DccBot"));
    ASSERT_EQ(client.sounds.played.size(), 1);
    EXPECT_TRUE(client.sounds.played[0].endsWith("/newbot.wav")) << client.sounds.played[0];
}

TEST_F(OfferParsingTest, TenBotsOrFewerNeverOpenTheGate) {
    client.Feed(QStringLiteral(":irc.test 353 Tester = #lab :dcc1 dcc2 dcc3 dcc4 dcc5 dcc6 dcc7"));
    // Two bots and seven more are nine, which gives a bound of exactly 10, the highest that must
    // keep the gate shut. The 600 ticks below are far more than the 50 that five per row would ask
    // for.
    ASSERT_LE(client->tables.BotTable.UpperBound(), 10);
    for (int second = 0; second < 600; ++second) {
        client->beepGate.ShouldIBeepTimerTick();
    }
    EXPECT_FALSE(client->beepGate.BeepAllowed());
    EXPECT_TRUE(client->beepGate.ShouldIBeepTimer().isActive()) << "it keeps counting";
}

TEST_F(OfferParsingTest, WithSoundsOffAnOpenGatePlaysNothing) {
    client.Feed(
        QStringLiteral(":irc.test 353 Tester = #lab :dcc1 dcc2 dcc3 dcc4 dcc5 dcc6 dcc7 dcc8 "
                       "dcc9 dcc10 dcc11"));
    // Thirteen bots give a bound of 14, so 70 ticks open the gate. The sound setting is switched
    // off after that, which leaves it as the one thing that can keep the client quiet.
    for (int second = 0; second < 5 * client->tables.BotTable.UpperBound(); ++second) {
        client->beepGate.ShouldIBeepTimerTick();
    }
    ASSERT_TRUE(client->beepGate.BeepAllowed());
    client->general.Settings.sounds = 0;
    for (const QString& text :
         {kSyntax, QStringLiteral("#1 [1K] a"), QStringLiteral("Total Offered: 1 KB")}) {
        client.Feed(QStringLiteral(":DccBot!b@host NOTICE Tester :%1").arg(text));
    }
    const int bot = FindBot(client->tables.BotTable, QStringLiteral("DccBot"));
    ASSERT_NE(bot, 0);
    // Without this check the silence could also mean that the bot never became a serving one.
    EXPECT_NE(client->tables.BotTable[bot].Packs[1].OfferRow, 0) << "the bot is serving";
    EXPECT_TRUE(client.sounds.played.isEmpty());
}
