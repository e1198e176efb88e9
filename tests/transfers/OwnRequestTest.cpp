#include <QFile>
#include <QFileInfo>
#include <functional>

#include "support/JournaledSteps.h"
#include "transfers/TransferFixture.h"

namespace {

// A transfer of pack 1 whose connection is up. The bot reports pack 1 finished (or lost) around
// the client's own ending, and the user asks for pack 2 at once: the ending of pack 1 must leave
// that new request alone.
class EndingWithTheNextRequestUnderWay : public JournaledSteps, public TransferFixture {
protected:
    EndingWithTheNextRequestUnderWay()
        : TransferFixture(TestClient::TransferSockets::Scripted, WriteMode::Inline, Steps()) {
        FromBot("** Sending you pack #1 (\"one.bin\"), which is 1KB (resume supported)");
        Offer("one.bin", 1024);
        DataSocket().Open();
    }
    void RequestTheNextPack() {
        ASSERT_FALSE(Pack(1).Request.Queued) << "pack 1's request is over";
        Request(2);
        ASSERT_TRUE(Pack(2).Request.Queued);
        ASSERT_EQ(QueueRow(Pack(2).QueueRow)[3], "Unknown");
    }
    // The file on the disk is cut short between its last write and its flush, so that the flush
    // fails.
    void CutTheFileShortBeforeItsFlush() {
        const QString path = Slot().Record().LocalPath;
        // After the last write, before the flush that follows it.
        journal->afterStep = [this, path](int) {
            if (journal->Log().last().startsWith("pwrite one.bin") &&
                QFileInfo(path).size() == 1024) {
                ASSERT_TRUE(QFile::resize(path, 600));
            }
        };
    }
    void ExpectTheFailedFlushLogged() {
        EXPECT_EQ(LastLog(),
                  "Error writing one.bin: the file holds 600 bytes, not the 1024 offered");
    }
    // A bot that reports the file complete once it has sent the last byte does so while that
    // byte is still on its way; then (after the step between) the last byte comes, and the
    // file fails its flush.
    void CompleteThenFailTheFlush(const std::function<void()>& between = {}) {
        DataSocket().Receive(Pattern(1024).left(1000));
        FromBot("** Transfer Completed (1 KB, 0.001 sec, 1000.0 KB/sec)");
        ASSERT_EQ(QueueRow(Pack(1).QueueRow)[3], "Transfer Completed");
        if (between) {
            between();
        }
        CutTheFileShortBeforeItsFlush();
        DataSocket().Receive(Pattern(1024).mid(1000));
        ExpectTheFailedFlushLogged();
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

// The bot that reports after the last acknowledgement does so after our own end: a file that
// failed its flush stays failed.
TEST_F(EndingWithTheNextRequestUnderWay, TheBotsCompletionAfterAFailedFlushLeavesItFailed) {
    CutTheFileShortBeforeItsFlush();
    DataSocket().Receive(Pattern(1024));
    ExpectTheFailedFlushLogged();
    FromBot("** Transfer Completed (1 KB, 0.001 sec, 1000.0 KB/sec)");
    ExpectFailed();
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
    // No data has arrived yet, so the tick below is a real timeout.
    FromBot("** Closing Connection: Connection Lost");
    RequestTheNextPack();

    Slot().ReceiveTimeoutTimerTick();
    EXPECT_EQ(LastLog(), "Timeout receiving one.bin from XDCC|Bot");
    ExpectTheNextRequestUntouched();
}

}  // namespace
