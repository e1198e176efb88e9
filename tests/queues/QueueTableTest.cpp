/*
 * Checks the table of request slots used by automatic requesting, together with the search for a
 * bot's queued pack and the writing of grid rows. Looking up a slot only chooses an index; the
 * caller fills in the entry and marks it in use, and releasing it clears that mark alone. Slots
 * are therefore reused, and the table grows only when neither a match nor a free slot exists. Row
 * numbers live in the packs, with 0 meaning that no row has been given yet.
 */
#include "queues/QueueFixture.h"

class QueueTableTest : public QueueFixture {};

TEST_F(QueueTableTest, FindOrAddReusesAMatchThenTheLastFreeSlotThenGrows) {
    QueueTable& table = client->queueTable;
    // Does the caller's part after a lookup. Without InUse set, the next lookup would get the same
    // slot back instead of growing the table.
    const auto fill = [&table](int i, const QString& nick, int number) {
        QueueEntry& entry = table.Entry(i);
        entry.BotNick = nick;
        entry.PackNumber = static_cast<std::int16_t>(number);
        entry.InUse = true;
    };
    EXPECT_EQ(table.FindOrAddQueueEntry("Bot", 1), 0) << "the free slot 0";
    EXPECT_EQ(table.UpperBound(), 0);
    fill(0, "Bot", 1);
    EXPECT_EQ(table.FindOrAddQueueEntry("Bot", 2), 1) << "grows";
    fill(1, "Bot", 2);
    EXPECT_EQ(table.FindOrAddQueueEntry("Bot", 3), 2);
    fill(2, "Bot", 3);
    EXPECT_EQ(table.FindOrAddQueueEntry("Bot", 4), 3);
    fill(3, "Other", 9);

    table.Entry(0).InUse = false;
    table.Entry(2).InUse = false;
    // Slots 0 and 2 are both free and neither matches pack 7, so the higher index wins.
    EXPECT_EQ(table.FindOrAddQueueEntry("Bot", 7), 2) << "the last free slot";
    EXPECT_EQ(table.FindOrAddQueueEntry("OTHER", 9), 3) << "a match in another case, in use";
    EXPECT_EQ(table.FindOrAddQueueEntry("bot", 3), 2) << "a match that is free";
    EXPECT_EQ(table.UpperBound(), 3);
}

TEST_F(QueueTableTest, ReleaseFreesTheSlotsOfThatBotAndPackAsWritten) {
    QueueTable& table = client->queueTable;
    for (int i = 0; i < 3; ++i) {
        QueueEntry& entry = table.Entry(table.FindOrAddQueueEntry("Bot", i + 1));
        entry.BotNick = "Bot";
        entry.PackNumber = static_cast<std::int16_t>(i + 1);
        entry.InUse = true;
    }
    // The lookup ignores the case of a nick but the release does not, so a caller must pass the
    // nick just as it was stored.
    table.ReleaseQueueEntry("BOT", 2);
    EXPECT_TRUE(table.Entry(1).InUse) << "the nick's case counts";
    table.ReleaseQueueEntry("Bot", 2);
    EXPECT_FALSE(table.Entry(1).InUse);
    EXPECT_EQ(table.Entry(1).BotNick, "Bot") << "the other fields stay";
    EXPECT_TRUE(table.Entry(0).InUse);
    EXPECT_TRUE(table.Entry(2).InUse);
}

TEST_F(QueueTableTest, FindQueuedPackTakesTheLastQueuedPackOfARespondedBot) {
    // 0 means no queued pack; pack numbers start at 1.
    EXPECT_EQ(FindQueuedPack(Bot()), 0);
    Pack(1).Request.Queued = true;
    Pack(3).Request.Queued = true;
    EXPECT_EQ(FindQueuedPack(Bot()), 3);
    // Packs 1 and 3 are still marked as queued, but a bot that has not responded is passed over.
    Bot().Responded = false;
    EXPECT_EQ(FindQueuedPack(Bot()), 0);
}

TEST_F(QueueTableTest, RowsAreWrittenOnlyWhileTrackingAndNeverOverTheHeader) {
    client->general.Settings.trackqueues = 0;
    Request(1);
    EXPECT_EQ(Pack(1).QueueRow, 1) << "the request has its row";
    EXPECT_EQ(QueueRow(1), QStringList(8, QString())) << "which stays blank";

    client->general.Settings.trackqueues = 1;
    Pack(2).Request.QueueStatus = QStringLiteral("Unknown");
    // Row 0 is the header's, so the update has to give the pack a row before writing.
    ASSERT_EQ(Pack(2).QueueRow, 0);
    client->queueTable.UpdateQueueRow(BotIndex(), 2);
    EXPECT_EQ(client->view.msgQueues.CellText(0, 0), "Name") << "the header stays";
    EXPECT_EQ(Pack(2).QueueRow, 2);
    EXPECT_EQ(QueueRow(2)[2], "two.bin");
}

TEST_F(QueueTableTest, StartUpLeavesOneFreeSlotAndTheCursorAtZero) {
    QueueTable& table = client->queueTable;
    table.FindOrAddQueueEntry("Bot", 1);
    table.Entry(0).InUse = true;
    table.FindOrAddQueueEntry("Bot", 2);
    // A cursor left at 1 would point beyond slot 0, the only one that remains.
    table.AutoRequestCursor = 1;
    table.ResetAtStartUp();
    EXPECT_EQ(table.UpperBound(), 0);
    EXPECT_FALSE(table.Entry(0).InUse);
    EXPECT_EQ(table.AutoRequestCursor, 0);
}
