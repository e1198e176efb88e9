/*
 * Checks the tables behind the grids and what a reset does to them. Bots are counted from 1, with
 * 0 meaning none, and a table's upper bound includes the blank entry kept at its end. A reset
 * empties the offer and channel tables and their grids, while a new connection leaves the rows of
 * the queues grid in place and just starts counting them from the top.
 */
#include <gtest/gtest.h>

#include "offers/ResetTables.h"
#include "support/TestClient.h"

TEST(Tables, ResetLeavesEmptyTablesAndFreshGrids) {
    TestClient client;
    client.ApplyTestSettings();
    client.ConnectAndRegister();
    client.Feed(QStringLiteral(":irc.test 001 Tester :Welcome"));
    client.Feed(QStringLiteral(":irc.test 353 Tester = #lab :XDCC|Lab1"));
    // One bot and the blank entry behind it. Without a bot in the table the reset below would
    // prove nothing.
    ASSERT_EQ(client->tables.BotTable.UpperBound(), 2);
    client->view.StatusBar.SetText(QStringLiteral("untouched"));
    ResetTables(client->view, client->view, client->tables, client->beepGate);
    const OfferTables& tables = client->tables;
    // Just the blank entry is left.
    EXPECT_EQ(tables.BotTable.UpperBound(), 1);
    EXPECT_EQ(tables.ChannelTable.UpperBound(), 1);
    EXPECT_EQ(FindBot(tables.BotTable, QStringLiteral("XDCC|Lab1")), 0);
    EXPECT_EQ(tables.NextOfferRow, 1);
    EXPECT_EQ(tables.ChannelRowCount, 0);
    // The header and one blank row, which the first offer will fill, as the next row is 1.
    EXPECT_EQ(client->view.msgOffers.Rows(), 2);
    EXPECT_EQ(client->view.msgChannels.Rows(), 2);
    EXPECT_EQ(tables.PossibleBotCount, 0);
    EXPECT_TRUE(client->view.CommandsList.IsEmpty());
    EXPECT_TRUE(client->view.PossibleBotsList.IsEmpty());
    EXPECT_EQ(client->view.StatusBar.Text(), "untouched");
    EXPECT_FALSE(client->beepGate.BeepAllowed());
}

// The client is never connected here, so the headers and alignments must be in place from its
// construction.
TEST(Tables, GridHeadersAndAlignments) {
    TestClient client;
    struct Case {
        const Grid& grid;
        QStringList headers;
        QList<int> centred;
    };
    const Case cases[] = {
        {client->view.msgChannels,
         {"Channel", "Topic", "Serving Bots", "Possible Bots", "Status"},
         {2, 3}},
        {client->view.msgOffers,
         {"Name", "Size", "Description", "Free Slots", "Total Slots", "Channel", "Ad Line"},
         {1, 3, 4}},
        {client->view.msgQueues,
         {"Name", "Size", "Description", "Status", "Queued For", "Remaining", "Queue Place",
          "Queue Length"},
         {1, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        // Stops at a wrong column count, because the loop below indexes the headers by column.
        ASSERT_EQ(c.grid.Cols(), c.headers.size());
        for (int col = 0; col < c.grid.Cols(); ++col) {
            EXPECT_EQ(c.grid.CellText(0, col), c.headers[col]);
            const int expected = c.centred.contains(col) ? Grid::kAlignCentre : Grid::kAlignLeft;
            EXPECT_EQ(c.grid.ColAlignment(col), expected) << c.headers[col];
        }
    }
}

TEST(Tables, FindBotIgnoresCaseAndTakesTheLastMatch) {
    BotTableType bots;
    for (const char* nick : {"XDCC|Lab1", "Other", "xdcc|lab1"}) {
        bots.Spare().Nick = QString::fromLatin1(nick);
        bots.CommitSpare();
    }
    EXPECT_EQ(bots.UpperBound(), 4);
    // Entries 1 and 3 differ in case alone, so the search that ignores case could take either and
    // must take 3. FindExact tells them apart: it finds the first spelling at 1 and the
    // all-capitals one nowhere.
    EXPECT_EQ(FindBot(bots, QStringLiteral("XDCC|LAB1")), 3);
    EXPECT_EQ(FindBot(bots, QStringLiteral("other")), 2);
    EXPECT_EQ(FindBot(bots, QStringLiteral("nobody")), 0);
    EXPECT_EQ(bots.FindExact(QStringLiteral("XDCC|Lab1")), 1);
    EXPECT_EQ(bots.FindExact(QStringLiteral("XDCC|LAB1")), 0);
    bots.Reset();
    EXPECT_EQ(FindBot(bots, QStringLiteral("other")), 0) << "a reset empties the index too";
    EXPECT_EQ(bots.FindExact(QStringLiteral("Other")), 0);
}

// A new connection empties the offer tables, and the queues grid keeps its rows, its header
// written again, new requests taking rows from the top.
TEST(Tables, QueuesGridKeepsItsRowsAcrossAReset) {
    TestClient client;
    client.ApplyTestSettings();
    Grid& queues = client->view.msgQueues;
    queues.SetRows(3);
    queues.WriteCell(2, 0, QStringLiteral("XDCC|Lab1"));
    // Blanks a header cell, so that finding "Name" there later shows that the header was written
    // again.
    queues.WriteCell(0, 0, QString());
    // As if both rows below the header were taken. After connecting it is 1, while the text in row
    // 2 is still there.
    client->queueTable.NextQueueRow = 3;
    client->link.ConnectButtonClick();
    EXPECT_EQ(queues.Rows(), 3);
    EXPECT_EQ(queues.CellText(2, 0), "XDCC|Lab1");
    EXPECT_EQ(queues.CellText(0, 0), "Name");
    EXPECT_EQ(client->queueTable.NextQueueRow, 1);
}
