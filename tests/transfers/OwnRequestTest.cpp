#include <QFile>
#include <functional>

#include "transfers/TransferFixture.h"

namespace {

// A transfer of pack 1 whose connection is up. The bot reports pack 1 finished (or lost) before
// the client's own ending runs, and the user asks for pack 2 at once: the ending of pack 1 must
// leave that new request alone.
class EndingWithTheNextRequestUnderWay : public TransferFixture {
protected:
    EndingWithTheNextRequestUnderWay() {
        FromBot("** Sending you pack #1 (\"one.bin\"), which is 1KB (resume supported)");
        Offer("one.bin", 1024);
        DataSocket().Open();
    }
    void RequestTheNextPack() {
        ASSERT_FALSE(Pack(1).Request.Queued) << "the bot's notice ended the request";
        Request(2);
        ASSERT_TRUE(Pack(2).Request.Queued);
        ASSERT_EQ(QueueRow(Pack(2).QueueRow)[3], "Unknown");
    }
    // The bot reports the file complete during the wait after its last block, then (after the
    // step between) the file on the disk is cut short, so that its flush fails.
    void CompleteThenFailTheFlush(const std::function<void()>& between = {}) {
        DataSocket().Receive(Pattern(1024));
        ASSERT_TRUE(Slot().FinishWait().isActive());
        FromBot("** Transfer Completed (1 KB, 0.001 sec, 1000.0 KB/sec)");
        ASSERT_EQ(QueueRow(Pack(1).QueueRow)[3], "Transfer Completed");
        if (between) {
            between();
        }
        ASSERT_TRUE(QFile::resize(Slot().Record().LocalPath, 600));
        Finish();
        EXPECT_EQ(LastLog(),
                  "Error writing one.bin: the file holds 600 bytes, not the 1024 offered");
    }
    void ExpectFailed() {
        EXPECT_EQ(QueueRow(Pack(1).QueueRow).mid(3, 3),
                  (QStringList{"Failed", "Failed", "Failed"}));
    }
    void ExpectTheNextRequestUntouched() {
        EXPECT_TRUE(Pack(2).Request.Queued);
        EXPECT_EQ(QueueRow(Pack(2).QueueRow).mid(3, 3),
                  (QStringList{"Unknown", "Unknown", "Unknown"}));
    }
};

TEST_F(EndingWithTheNextRequestUnderWay, CompletionMarksOnlyItsOwnPack) {
    DataSocket().Receive(Pattern(1024));
    ASSERT_TRUE(Slot().FinishWait().isActive());
    FromBot("** Transfer Completed (1 KB, 0.001 sec, 1000.0 KB/sec, md5sum: 0123)");
    EXPECT_EQ(QueueRow(Pack(1).QueueRow)[3], "Transfer Completed");
    RequestTheNextPack();

    Finish();
    EXPECT_TRUE(LastLog().startsWith("Successfully downloaded one.bin at "));
    EXPECT_FALSE(Slot().Record().InUse);
    ExpectTheNextRequestUntouched();
    EXPECT_EQ(QueueRow(Pack(1).QueueRow)[3], "Transfer Completed");
}

// The bot's word comes first, but the file fails its flush: the row says so, whether or not
// the next request is under way by then.
TEST_F(EndingWithTheNextRequestUnderWay, AFileThatFailsAfterTheBotsCompletionIsMarkedFailed) {
    CompleteThenFailTheFlush();
    ExpectFailed();
}

TEST_F(EndingWithTheNextRequestUnderWay, AFailureAfterTheBotsCompletionLeavesTheNextRequest) {
    CompleteThenFailTheFlush([this] { RequestTheNextPack(); });
    ExpectFailed();
    ExpectTheNextRequestUntouched();
}

TEST_F(EndingWithTheNextRequestUnderWay, CancelOfABrokenTransferLeavesTheNextRequest) {
    DataSocket().Receive(Pattern(600));
    DataSocket().PeerClose();
    Slot().CPSTimerTick();
    FromBot("** Closing Connection: Connection Lost (Connection reset by peer)");
    RequestTheNextPack();

    client->windowActions.CancelButtonClick(Slot().Ticket());
    EXPECT_EQ(LastLog(), "Cancelled one.bin");
    EXPECT_FALSE(Slot().Record().InUse);
    ExpectTheNextRequestUntouched();
}

TEST_F(EndingWithTheNextRequestUnderWay, TimeoutLeavesTheNextRequest) {
    FromBot("** Closing Connection: Connection Lost");
    RequestTheNextPack();

    Slot().ReceiveTimeoutTimerTick();
    EXPECT_EQ(LastLog(), "Timeout receiving one.bin from XDCC|Bot");
    ExpectTheNextRequestUntouched();
}

}  // namespace
