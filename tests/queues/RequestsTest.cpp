/*
 * Checks what requesting a pack does from the click to the wire: the line sent to the bot, the row
 * in the queue grid, the local queue entry and the log. The tests feed server lines and bot
 * notices to the fixture's client and read the answers with TakeSent, which also empties the list,
 * so earlier lines must be taken before a later step is judged. One request decides the fate of
 * the next: while it is under way others are queued locally or ignored, and a completion notice
 * frees the bot.
 */
#include "queues/QueueFixture.h"
#include "queues/RequestLines.h"

class RequestsTest : public QueueFixture {
public:
    // googletest leaves TestBody pure virtual, so this empty override is what lets a test build
    // further fixtures as plain local objects. Such an object gets its constructors only, as the
    // framework calls SetUp just for the instances it runs itself.
    void TestBody() override {}
};

TEST_F(RequestsTest, ADoubleClickRequestsAtOnceInTheBotsOwnForm) {
    Request(2);
    EXPECT_EQ(client.TakeSent(), QStringList{"privmsg XDCC|Bot :xdcc send #2"});
    EXPECT_EQ(LastLog(), "Requesting two.bin");
    EXPECT_EQ(client->view.RequestedBotsList.Items(), QStringList{"XDCC|Bot"});
    EXPECT_TRUE(Bot().Requested);
    EXPECT_TRUE(Pack(2).Request.Queued);
    EXPECT_EQ(Pack(2).QueueRow, 1);
    EXPECT_EQ(QueueRow(1), (QStringList{"XDCC|Bot", "2K", "two.bin", "Unknown", "Unknown",
                                        "Unknown", "999", "0"}))
        << "a free slot: length 0";

    // A bot that asks for CTCP, with no free slot.
    TestClient other;
    other.ApplyTestSettings({"#lab"});
    other->general.Settings.trackqueues = 1;
    other.ConnectAndRegister();
    other.Feed(QStringLiteral(":irc.test 353 Tester = #lab :XDCC|Ctcp"));
    for (const QString& text :
         {QStringLiteral("** To request a file type: \"/ctcp x\" **"),
          QStringLiteral("** 1 pack **  0 of 1 slot open"),
          QStringLiteral("#12 0x [1K] twelve.bin"), QStringLiteral("Total Offered: 1 KB")}) {
        other.Feed(QStringLiteral(":XDCC|Ctcp!c@h NOTICE Tester :") + text);
    }
    // Drops what connecting and feeding caused to be sent, so that the next TakeSent holds the
    // request alone.
    other.TakeSent();
    other->view.msgOffers.DoubleClickRow(1);
    EXPECT_EQ(other.TakeSent(), QStringList{"privmsg XDCC|Ctcp :" + C1 + "xdcc send #12" + C1});
    EXPECT_EQ(other->view.msgQueues.CellText(1, 6), "999");
    EXPECT_EQ(other->view.msgQueues.CellText(1, 7), "999") << "no free slot";
}

TEST_F(RequestsTest, WhileTheBotIsBusyPacksAreQueuedLocallyAndRequeuedOnTheirOwnSlot) {
    Request(1);
    client.TakeSent();
    Request(2);
    Request(3);
    EXPECT_TRUE(client.TakeSent().isEmpty());
    EXPECT_EQ(LastLog(), "Locally queuing three.bin");
    EXPECT_EQ(QueueRow(2), (QStringList{"XDCC|Bot", "2K", "two.bin", "Locally Queued", "Unknown",
                                        "Unknown", "999", "999"}));
    EXPECT_EQ(QueueRow(3)[3], "Locally Queued");
    QueueTable& table = client->queueTable;
    // UpperBound is the highest index, not a count: packs 2 and 3 fill slots 0 and 1. Pack 1 was
    // sent at once and takes a grid row but no slot.
    ASSERT_EQ(table.UpperBound(), 1);
    EXPECT_EQ(table.Entry(0).PackNumber, 2);
    EXPECT_EQ(table.Entry(1).PackNumber, 3);
    for (int i = 0; i <= 1; ++i) {
        EXPECT_TRUE(table.Entry(i).InUse);
        EXPECT_TRUE(table.Entry(i).LocallyQueued);
        EXPECT_FALSE(table.Entry(i).QueueFullRetry);
        EXPECT_EQ(table.Entry(i).BotNick, "XDCC|Bot");
    }

    // Pack 2 again: a third row, the same slot; the old row keeps its texts.
    Request(2);
    // The pack now points at its newest row, while its slot is used again; a second slot would
    // leave the same pack waiting twice.
    EXPECT_EQ(Pack(2).QueueRow, 4);
    EXPECT_EQ(QueueRow(4)[3], "Locally Queued");
    EXPECT_EQ(QueueRow(2)[3], "Locally Queued");
    EXPECT_EQ(table.UpperBound(), 1);
}

TEST_F(RequestsTest, TheRequestUnderWayIsIgnored) {
    Request(1);
    const int nextRow = client->queueTable.NextQueueRow;
    Request(1);
    EXPECT_EQ(LastLog(), "Ignoring. Already requested one.bin");
    EXPECT_EQ(client->queueTable.NextQueueRow, nextRow) << "no row added";

    // With autorequest at 0, another pack from the busy bot is turned down instead of being queued
    // locally. Pack 2 therefore keeps QueueRow 0, which means it has no row.
    client->general.Settings.autorequest = 0;
    Request(2);
    EXPECT_EQ(LastLog(), "Ignoring. Already requested a pack from XDCC|Bot");
    EXPECT_EQ(client->queueTable.NextQueueRow, nextRow);
    EXPECT_EQ(Pack(2).QueueRow, 0);
    EXPECT_EQ(client.TakeSent(), QStringList{"privmsg XDCC|Bot :xdcc send #1"});
}

TEST_F(RequestsTest, WhatCannotBeRequestedIsLogged) {
    struct Case {
        std::function<void(RequestsTest&)> act;
        QString log;
    };
    // Each action gets its own fixture, as some of them change the bot (no longer responded, or
    // gone from the server) and would spoil the next case.
    const Case cases[] = {
        {[](RequestsTest& t) { t.client->requests.RequestPack(1, "Nobody"); },
         "Error finding valid pack"},
        {[](RequestsTest& t) {
             t.Bot().Responded = false;
             t.Request(1);
         },
         "Error finding valid pack"},
        {[](RequestsTest& t) { t.client->requests.RequestPack(7, "XDCC|Bot"); },
         "Error finding valid pack"},
        {[](RequestsTest& t) {
             t.client.Feed(":XDCC|Bot!~bot@127.0.0.1 QUIT :gone");
             t.Request(1);
         },
         "XDCC|Bot is not online."},
    };
    for (const Case& c : cases) {
        RequestsTest fresh;
        c.act(fresh);
        EXPECT_EQ(fresh.LastLog(), c.log);
        EXPECT_TRUE(fresh.client.TakeSent().isEmpty());
        // The first request takes row 1, so a counter still at 1 shows that no row was used up.
        EXPECT_EQ(fresh.client->queueTable.NextQueueRow, 1) << "no row";
        EXPECT_TRUE(fresh.client->view.RequestedBotsList.IsEmpty());
    }
}

TEST_F(RequestsTest, AfterAReconnectTheFirstRequestCutsTheGridBackToOneRow) {
    Request(1);
    // Ends the request under way; without it the next pack would only be queued locally behind
    // this one.
    FromBot(QStringLiteral("** Transfer Completed"));
    Request(2);
    FromBot(QStringLiteral("** Transfer Completed"));
    Request(3);
    // Row 0 plus one row for each of the three requests.
    ASSERT_EQ(client->view.msgQueues.Rows(), 4);
    client->link.ConnectButtonClick();  // disconnect
    client.ConnectAndRegister();
    EXPECT_EQ(client->view.msgQueues.Rows(), 4) << "the reset keeps the rows";
    // A request needs a bot that is online and has responded, so after the reconnect it is named
    // in the channel and lists its packs again.
    client.Feed(QStringLiteral(":irc.test 353 Tester = #lab :XDCC|Bot"));
    ListPacks(QStringLiteral("msg"), 1);
    Request(3);
    // Numbering starts over at row 1, which leaves row 0 and this one request; the three old rows
    // are gone only now.
    EXPECT_EQ(client->view.msgQueues.Rows(), 2);
    EXPECT_EQ(QueueRow(1)[2], "three.bin");
}

// Requests need no template: only the bot's own request method chooses the form.
TEST_F(RequestsTest, TheMessageOptionPlaysNoPart) {
    client->general.Settings.msgoption = false;
    client->general.Settings.ctcpoption = true;
    Request(3);
    EXPECT_EQ(client.TakeSent(), QStringList{"privmsg XDCC|Bot :xdcc send #3"});
}

// A bot that never stated its syntax is asked, and asked to remove, in the plain form.
TEST(RequestLines, ABotWithoutARequestMethodGetsThePlainForm) {
    BotEntry bot;
    bot.Nick = QStringLiteral("Bot1");
    EXPECT_EQ(RequestLine(bot, 12), "privmsg Bot1 :xdcc send #12");
    EXPECT_EQ(RemoveLine(bot), "privmsg Bot1 :xdcc remove");
    bot.RequestMethod = QStringLiteral("CTCP");  // compared exactly
    EXPECT_EQ(RequestLine(bot, 12), "privmsg Bot1 :xdcc send #12");
    // Only the lower-case word chooses the CTCP form, which puts C1 on both sides of the same
    // text.
    bot.RequestMethod = QStringLiteral("ctcp");
    EXPECT_EQ(RequestLine(bot, 12), "privmsg Bot1 :" + C1 + "xdcc send #12" + C1);
    EXPECT_EQ(RemoveLine(bot), "privmsg Bot1 :" + C1 + "xdcc remove" + C1);
}
