/*
 * Drives the auto-requester tick by tick and checks which waiting packs it asks the bot for, and
 * when. The fixture's Request and FromBot fill the queue slots, TicksToNextTurn runs the countdown
 * to its next turn, and TakeSent shows what that turn sent. A turn looks at the one slot under
 * AutoRequestCursor and then moves the cursor on. Tests empty TakeSent before the turn they
 * examine, so that earlier requests are not counted.
 */
#include "queues/AutoRequester.h"
#include "queues/QueueFixture.h"

class AutoRequesterTest : public QueueFixture {
public:
    // Gives the fixture a body so that it is a complete class by itself; the class made by each
    // TEST_F overrides it.
    void TestBody() override {}
    // Ticks until a turn happens (the tag goes back to 180); returns how many ticks it took.
    int TicksToNextTurn() {
        AutoRequester& requester = client->autoRequester;
        // 400 ticks cover two full countdowns of 181, which make 362, so a countdown that never
        // comes round ends in -1 and not in an endless loop.
        for (int tick = 1; tick <= 400; ++tick) {
            requester.tmrAutoRequestTick();
            // Compared after the tick, so the tick that makes the turn is counted. A 180 left by
            // the turn before does not end the loop at once, since the first tick has already
            // moved the tag on.
            if (requester.Tag() == QLatin1String("180")) {
                return tick;
            }
        }
        return -1;
    }
};

TEST_F(AutoRequesterTest, TheTimerRunsWhileConnectedAndTurnsComeOnTheThirtyFirstTickThenEvery181) {
    EXPECT_TRUE(client->autoRequester.tmrAutoRequest().isActive()) << "enabled by Connect";
    EXPECT_EQ(client->autoRequester.tmrAutoRequest().interval(), 1000);
    EXPECT_EQ(TicksToNextTurn(), 31);
    EXPECT_EQ(TicksToNextTurn(), 181);
    client->link.ConnectButtonClick();  // a manual disconnect
    EXPECT_FALSE(client->autoRequester.tmrAutoRequest().isActive());
}

TEST_F(AutoRequesterTest, ALocallyQueuedPackIsRequestedOnceItsBotIsFree) {
    // This request keeps the bot busy, which is why the next one is held in a local slot and not
    // sent.
    Request(1);
    Request(2);  // slot 0
    client.TakeSent();
    EXPECT_EQ(TicksToNextTurn(), 31);
    EXPECT_TRUE(client.TakeSent().isEmpty()) << "the bot still has pack 1 under way";
    FromBot(QStringLiteral("** Sending you pack #1 (\"one.bin\"), which is 1KB"));
    FromBot(QStringLiteral("** Transfer Completed"));
    // Pack 1 has been sent and completed, so the bot is free and this turn may ask for pack 2.
    TicksToNextTurn();
    EXPECT_EQ(client.TakeSent(), QStringList{"privmsg XDCC|Bot :xdcc send #2"});
    EXPECT_EQ(LastLog(), "Requesting two.bin");
    EXPECT_TRUE(Pack(2).Request.Queued);
    EXPECT_EQ(QueueRow(2)[3], "Locally Queued") << "the row is left for the bot's notices";
    EXPECT_TRUE(client->queueTable.Entry(0).InUse) << "kept until the bot's notice";
    TicksToNextTurn();
    EXPECT_TRUE(client.TakeSent().isEmpty()) << "under way now: not asked again";
}

TEST_F(AutoRequesterTest, OneSlotPerTurnTheCursorWrapsAndFullQueuesAreAskedAgain) {
    Request(1);
    FromBot(QStringLiteral("** All Slots Full, Main queue of size 2 is Full, Try Again Later"));
    Request(2);  // pack 1 is still under way: locally queued in slot 1
    client.TakeSent();
    ASSERT_EQ(client->queueTable.UpperBound(), 1);
    QStringList sent;
    for (int turn = 0; turn < 4; ++turn) {
        // Read before the turn, which moves it. Cursor 0 asks for pack 1 again; cursor 1 sends
        // nothing, as pack 1 is still under way, and leaves "1: " with nothing after it; then the
        // cursor wraps to 0.
        const int cursor = client->queueTable.AutoRequestCursor;
        TicksToNextTurn();
        sent << QString::number(cursor) + ": " + client.TakeSent().join(',');
    }
    EXPECT_EQ(sent, (QStringList{"0: privmsg XDCC|Bot :xdcc send #1",
                                 "1: ", "0: privmsg XDCC|Bot :xdcc send #1", "1: "}));
}

TEST_F(AutoRequesterTest, TurnsAreSkippedWhileDisconnectedOrOffWithoutMovingTheCursor) {
    Request(1);
    FromBot(QStringLiteral("** All Slots Full, Main queue of size 2 is Full, Try Again Later"));
    Request(2);  // locally queued in slot 1: two slots, so a turn would move the cursor
    ASSERT_EQ(client->queueTable.UpperBound(), 1);
    const qsizetype logged = client->view.LogList.Count();
    client.socket->state = TcpSocket::sckClosing;  // dropped, no reconnect yet
    // The countdown runs on and starts again at 180 even without a connection; only the work of
    // the turn is left out. The same holds below with autorequest at 0, after a full 181 ticks.
    EXPECT_EQ(TicksToNextTurn(), 31);
    client.socket->state = TcpSocket::sckConnected;
    client->general.Settings.autorequest = 0;
    EXPECT_EQ(TicksToNextTurn(), 181);
    EXPECT_EQ(client->queueTable.AutoRequestCursor, 0);
    EXPECT_EQ(client->view.LogList.Count(), logged) << "no turn ran";
    client.TakeSent();
    client->general.Settings.autorequest = 1;
    TicksToNextTurn();
    EXPECT_EQ(client.TakeSent(), QStringList{"privmsg XDCC|Bot :xdcc send #1"});
    // The first turn that really runs takes slot 0, where the skipped ones had left the cursor,
    // and moves it to 1.
    EXPECT_EQ(client->queueTable.AutoRequestCursor, 1);
}

// After a reconnect the work list is still there, but the bot and its list must come back first.
TEST_F(AutoRequesterTest, SlotsWaitForTheirBotAndTheirPackToBeListedAgain) {
    Request(1);
    Request(3);  // slot 0
    FromBot(QStringLiteral("** Transfer Completed"));
    client->link.ConnectButtonClick();  // disconnect
    // The new connection knows neither the bot nor its packs, while slot 0 still holds pack 3.
    client.ConnectAndRegister();
    client.TakeSent();
    TicksToNextTurn();
    EXPECT_TRUE(client.TakeSent().isEmpty()) << "the bot is not known yet";
    EXPECT_TRUE(client->queueTable.Entry(0).InUse);

    // The names reply puts the bot back in the channel. The two lines after it begin its pack
    // list, but with pack 1 only, so the slot for pack 3 has to wait another turn.
    client.Feed(QStringLiteral(":irc.test 353 Tester = #lab :XDCC|Bot"));
    FromBot(QStringLiteral("** To request a file type: \"/msg XDCC|Bot xdcc send #x\" **"));
    FromBot(QStringLiteral("#1 0x [1K] one.bin"));
    client.TakeSent();
    TicksToNextTurn();
    EXPECT_TRUE(client.TakeSent().isEmpty()) << "pack 3 is not listed yet: skipped, kept";
    EXPECT_TRUE(client->queueTable.Entry(0).InUse);

    FromBot(QStringLiteral("#3 0x [3K] three.bin"));
    FromBot(QStringLiteral("Total Offered: 4 KB"));
    TicksToNextTurn();
    EXPECT_EQ(client.TakeSent(), QStringList{"privmsg XDCC|Bot :xdcc send #3"});
    EXPECT_EQ(client->view.msgQueues.Rows(), 2) << "a row of its own, the first after the reset";
    // Takes columns 2 and 3, the pack's name and its state.
    EXPECT_EQ(QueueRow(1).mid(2, 2), (QStringList{"three.bin", "Locally Queued"}));
}

// A full-queue slot whose request is no longer under way names its own pack.
TEST_F(AutoRequesterTest, AFullQueueSlotWithoutARequestUnderWayNamesItsOwnPack) {
    Request(2);
    FromBot(QStringLiteral("** All Slots Full, Main queue of size 2 is Full, Try Again Later"));
    Pack(2).Request.Queued = false;  // settled by a notice that did not free the slot
    // Drops the first request for pack 2, so that the line found after the turn can only be the
    // repeated one.
    client.TakeSent();
    TicksToNextTurn();
    EXPECT_EQ(client.TakeSent(), QStringList{"privmsg XDCC|Bot :xdcc send #2"});
    EXPECT_TRUE(Pack(2).Request.Queued)
        << "the request under way again, so the bot's answer reaches it";
    FromBot(QStringLiteral("** All Slots Full, Added you to the main queue in position 1."));
    // The answer finds its row through the pack's request, which the turn has marked as under way
    // again.
    EXPECT_EQ(QueueRow(Pack(2).QueueRow)[3], "Queued on Bot");
    EXPECT_FALSE(client->queueTable.Entry(0).InUse) << "queued on the bot: the retry is over";
}
