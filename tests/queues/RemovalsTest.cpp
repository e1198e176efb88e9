/*
 * Checks what a double-click on a row of the queues grid does to the request behind it. The row
 * leads to the bot and to the pack that currently owns it, and the status of that pack decides:
 * ask the bot for removal, cancel on this side, explain in the log, or do nothing. A request that
 * was never accepted by the bot can be cancelled without a message, and that must also free its
 * slot and, where it was under way, the bot.
 */
#include "queues/QueueFixture.h"

class RemovalsTest : public QueueFixture {
public:
    void TestBody() override {}
    // A double-click on the queues row of the pack.
    void Remove(int pack) { client->view.msgQueues.DoubleClickRow(Pack(pack).QueueRow); }
};

TEST_F(RemovalsTest, EveryStatusGroupIsHandledItsOwnWay) {
    // The status before the double-click, then the lines sent, the log entry and the status
    // afterwards.
    struct Case {
        QString status;
        QStringList sent;
        QString log;  // empty: nothing logged
        QString statusAfter;
    };
    const QString none;
    // "Unknown" belongs with the queued states, because a request not yet answered may already be
    // in the bot's queue. "Queue Full" and "Locally Queued" need no message since the bot holds
    // nothing, so they change straight to "Cancelled". The statuses of requests that have ended
    // only give a log line.
    const Case cases[] = {
        {"Queued on Bot",
         {"privmsg XDCC|Bot :xdcc remove"},
         "Requested removal from XDCC|Bot's queue",
         "Remove Requested"},
        {"Already Queued",
         {"privmsg XDCC|Bot :xdcc remove"},
         "Requested removal from XDCC|Bot's queue",
         "Remove Requested"},
        {"Unknown",
         {"privmsg XDCC|Bot :xdcc remove"},
         "Requested removal from XDCC|Bot's queue",
         "Remove Requested"},
        {"Transfer Completed", {}, "No packs to remove on bot XDCC|Bot", "Transfer Completed"},
        {"Connection Lost", {}, "No packs to remove on bot XDCC|Bot", "Connection Lost"},
        {"Cancelled", {}, "No packs to remove on bot XDCC|Bot", "Cancelled"},
        {"Timeout", {}, "No packs to remove on bot XDCC|Bot", "Timeout"},
        {"Non-Starter", {}, "No packs to remove on bot XDCC|Bot", "Non-Starter"},
        {"Removed", {}, "No packs to remove on bot XDCC|Bot", "Removed"},
        {"Receiving File",
         {},
         "Use the Cancel button on the download window to cancel a download in progress.",
         "Receiving File"},
        {"Queue Full", {}, none, "Cancelled"},
        {"Locally Queued", {}, none, "Cancelled"},
        {"Remove Requested", {}, none, "Remove Requested"},
        {"Misconfigured", {}, none, "Misconfigured"},
        {"Auto-Resuming", {}, none, "Auto-Resuming"},
        {"< 20.0K/sec", {}, none, "< 20.0K/sec"},
    };
    for (const Case& c : cases) {
        RemovalsTest fresh;
        fresh.Request(1);
        // Discards the pack request so that only lines caused by the removal are compared.
        fresh.client.TakeSent();
        // The grid still shows "Unknown" here, so the differing results show that the decision
        // rests on the pack and not on the cell text.
        fresh.Pack(1).Request.QueueStatus = c.status;
        const qsizetype logged = fresh.client->view.LogList.Count();
        fresh.Remove(1);
        EXPECT_EQ(fresh.client.TakeSent(), c.sent) << c.status;
        if (c.log.isEmpty()) {
            EXPECT_EQ(fresh.client->view.LogList.Count(), logged) << c.status;
        } else {
            EXPECT_EQ(fresh.LastLog(), c.log) << c.status;
        }
        EXPECT_EQ(fresh.Pack(1).Request.QueueStatus, c.statusAfter) << c.status;
    }
}

TEST_F(RemovalsTest, ARemovalAskedOfTheBotShowsUntilTheBotAnswers) {
    // Switches the bot's request method to ctcp; the removal below must follow the same method and
    // is therefore wrapped in C1.
    FromBot(QStringLiteral("** To request a file type: \"/ctcp XDCC|Bot xdcc send #x\" **"));
    Request(1);
    client.TakeSent();
    Remove(1);
    EXPECT_EQ(client.TakeSent(), QStringList{"privmsg XDCC|Bot :" + C1 + "xdcc remove" + C1});
    // Cells 3 to 5 are the status and the two times.
    EXPECT_EQ(QueueRow(1).mid(3, 3), (QStringList{"Remove Requested", "Unknown", "Unknown"}));
    EXPECT_TRUE(Pack(1).Request.Queued) << "the removal changes no Queued flag";
    // The status is now "Remove Requested", one of those for which a double-click does nothing.
    Remove(1);
    EXPECT_TRUE(client.TakeSent().isEmpty()) << "once per row until the bot answers";
    FromBot(QStringLiteral("Removed you from the queue for \"one.bin\", you waited 1 minute."));
    EXPECT_EQ(QueueRow(1)[3], "Removed");
}

TEST_F(RemovalsTest, CancellingALocalOrFullQueueRequestFreesItsSlotAndTheBot) {
    Request(1);
    // Pack 1 is still under way at this bot and automatic requesting is on, so pack 2 waits on
    // this side.
    Request(2);  // locally queued: slot 0
    Remove(2);
    EXPECT_EQ(QueueRow(2).mid(3, 3), (QStringList{"Cancelled", "Cancelled", "Cancelled"}));
    EXPECT_FALSE(client->queueTable.Entry(0).InUse);
    EXPECT_TRUE(client.TakeSent().size() == 1) << "only the first request went out";

    // The notice applies to pack 1, the only request under way, which takes the slot just freed.
    FromBot(QStringLiteral("** All Slots Full, Main queue of size 2 is Full, Try Again Later"));
    ASSERT_EQ(Pack(1).Request.QueueStatus, "Queue Full");
    Remove(1);
    EXPECT_EQ(Pack(1).Request.QueueStatus, "Cancelled");
    EXPECT_FALSE(Pack(1).Request.Queued) << "the bot is free for the next request";
    EXPECT_FALSE(client->queueTable.Entry(0).InUse);
    client.TakeSent();
    // Sent at once instead of being queued locally, which shows that the cancel left no request
    // under way.
    Request(3);
    EXPECT_EQ(client.TakeSent(), QStringList{"privmsg XDCC|Bot :xdcc send #3"});
}

TEST_F(RemovalsTest, RowsWithoutAPackOrABotRemoveNothing) {
    client->general.Settings.trackqueues = 0;
    Request(1);  // the row stays blank
    client.TakeSent();
    Remove(1);
    // The request has a row number, but without tracking its cells are empty and name no bot to
    // look up.
    EXPECT_EQ(LastLog(), "Error finding queue entry");

    // A row whose pack has since been given a newer row matches no pack.
    RemovalsTest fresh;
    fresh.Request(1);
    fresh.Request(2);
    // The first request for pack 2 used row 2; asking again gives the pack a later row and leaves
    // row 2 behind with its old text.
    fresh.Request(2);
    fresh.client.TakeSent();
    const qsizetype logged = fresh.client->view.LogList.Count();
    fresh.client->view.msgQueues.DoubleClickRow(2);
    EXPECT_TRUE(fresh.client.TakeSent().isEmpty());
    EXPECT_EQ(fresh.client->view.LogList.Count(), logged);
    EXPECT_EQ(fresh.QueueRow(2)[3], "Locally Queued");
}
