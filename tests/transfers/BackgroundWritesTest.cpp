// The program writes downloaded blocks beside the event loop: what it reads waits for the
// writer, each read is acknowledged as it is taken, reads gather while the writer is busy, and a
// report that comes back after its transfer ended acts on nothing.
#include <QCoreApplication>
#include <QThread>
#include <QtEndian>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/OutputSteps.h"
#include "transfers/TransferFixture.h"

namespace {

class BackgroundWrites : public TransferFixture {
protected:
    BackgroundWrites()
        : TransferFixture(TestClient::TransferSockets::Scripted, WriteMode::Background) {}
    // The positions acknowledged so far, in order.
    std::vector<qint64> Acknowledged() {
        std::vector<qint64> positions;
        const QByteArray& sent = DataSocket().sent;
        for (qsizetype at = 0; at + 4 <= sent.size(); at += 4) {
            positions.push_back(qFromBigEndian<quint32>(sent.constData() + at));
        }
        return positions;
    }
    bool WaitFor(TransferPhase phase, int slot = TransferTable::kFirstSlot) {
        return QTest::qWaitFor([&] { return Slot(slot).Phase() == phase; }, 10000);
    }
    // Runs the events one pass at a time: a pass takes only the events posted before it began,
    // so the flush handed over when the last write's report came cannot have been reported yet.
    bool StepUntilFlushing() {
        for (int pass = 0; pass < 10000 && Slot().Phase() == TransferPhase::Receiving; ++pass) {
            QThread::msleep(1);
            QCoreApplication::processEvents();
        }
        return Slot().Phase() == TransferPhase::Flushing;
    }
};

// Transfers taking data at once, and the block each then takes in one read: a lone transfer
// reads large blocks, many share what all may hold between two turns of the event loop.
struct Sharing {
    int taking;
    qint64 block;
};

class ReadingWaits : public BackgroundWrites, public ::testing::WithParamInterface<Sharing> {};

TEST_P(ReadingWaits, ForTheWriterAndReceivedBytesAreAcknowledged) {
    const auto [taking, block] = GetParam();
    // One left connecting, which takes nothing and so shares nothing.
    Ctcp(QStringLiteral("DCC SEND waiting.bin 2130706433 5999 1000"));
    for (int other = 1; other < taking; ++other) {
        // Receiving from other bots: a bot sends only a few files at once.
        client.Feed(QStringLiteral(":irc.test 353 Tester = #lab :XDCC|Other%1").arg(other));
        AskForPack(*client, QStringLiteral("XDCC|Other%1").arg(other));
        Ctcp(QStringLiteral("DCC SEND other.bin 2130706433 %1 1000").arg(6000 + other),
             QStringLiteral("XDCC|Other%1").arg(other));
        DataSocket().Open();
    }
    const int slot = TransferTable::kFirstSlot + taking;
    const QByteArray data = Pattern(5 * block + 7);
    Offer("big.bin", data.size());
    ASSERT_EQ(Slot(slot).Record().FileName, "big.bin");
    DataSocket().Open();
    DataSocket().Receive(data);

    EXPECT_EQ(Slot(slot).Record().Position, Transfer::kMostBlocksInFlight * block)
        << "no more is read than the writer has in hand";
    EXPECT_EQ(DataSocket().incoming.size(), data.size() - Slot(slot).Record().Position)
        << "the rest waits in the socket";
    EXPECT_EQ(Acknowledged(), (std::vector<qint64>{block, 2 * block}))
        << "each read is acknowledged as it is taken, before it is written";

    ASSERT_TRUE(WaitFor(TransferPhase::Complete, slot));
    const std::vector<qint64> acks = Acknowledged();
    ASSERT_FALSE(acks.empty());
    EXPECT_TRUE(std::is_sorted(acks.begin(), acks.end()));
    EXPECT_EQ(acks.back(), data.size());
    Finish(slot);
    // Said once the record, written in the background too, holds the file finished.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return LastLog().startsWith("Successfully downloaded big.bin at "); }, 10000))
        << LastLog().toStdString();
    EXPECT_EQ(ReadFile("big.bin"), data);
}

INSTANTIATE_TEST_SUITE_P(BackgroundWrites, ReadingWaits,
                         ::testing::Values(Sharing{1, Transfer::kMostReadBytes},
                                           Sharing{8, 512 * 1024},
                                           Sharing{20, Transfer::kLeastReadBytes}));

// The user cancels while the file is being flushed, and the bot's next offer takes the same
// slot: the flush's report belongs to the transfer before and completes nothing.
TEST_F(BackgroundWrites, AFlushReportedAfterTheSlotWasReusedActsOnNothing) {
    Offer("a.bin", 10);
    DataSocket().Open();
    DataSocket().Receive("0123456789");
    ASSERT_TRUE(StepUntilFlushing());
    client->windowActions.CancelButtonClick(Slot().Ticket());
    EXPECT_FALSE(Taken());

    Offer("b.bin", 20, 5001);
    ASSERT_EQ(Slot().Record().FileName, "b.bin") << "slot 10 again";
    DataSocket().Open();
    DataSocket().Receive("01234");
    // The slot's socket is used again: its last acknowledgement is b.bin's.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !Acknowledged().empty() && Acknowledged().back() == 5; }, 10000));
    QTest::qWait(50);  // room for the report of the flush before
    EXPECT_EQ(Slot().Phase(), TransferPhase::Receiving);
    EXPECT_EQ(Slot().Record().Position, 5);
    EXPECT_FALSE(client.LogMessages().join('\n').contains("Successfully downloaded"));
    EXPECT_EQ(ReadFile("a.bin"), "0123456789") << "what was handed over is still written";
}

// The disk's steps, each write held until the test lets it go; the writes are counted.
class HeldWrites : public DiskOutputSteps {
public:
    ssize_t WriteAt(int descriptor, const char* data, size_t size, off_t offset) override {
        std::unique_lock lock(mutex_);
        ++writes_;
        opened_.wait(lock, [this] { return open_; });
        lock.unlock();
        return DiskOutputSteps::WriteAt(descriptor, data, size, offset);
    }
    void LetGo() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    int Writes() {
        const std::lock_guard lock(mutex_);
        return writes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    int writes_ = 0;
};

// Ahead of the client, so that the steps exist when it is made.
struct HeldSteps {
    std::shared_ptr<HeldWrites> held = std::make_shared<HeldWrites>();
};

class GatheringReads : public HeldSteps, public TransferFixture {
protected:
    GatheringReads()
        : TransferFixture(TestClient::TransferSockets::Scripted, WriteMode::Background,
                          {.downloads = held, .record = nullptr}) {}
    // A failed assertion must not leave the writer's thread waiting.
    ~GatheringReads() override { held->LetGo(); }
};

// While the writer is busy, each small read is acknowledged at once and gathered; once the
// writer is free, what gathered goes to it as one block.
TEST_F(GatheringReads, SmallReadsWhileTheWriterIsBusyGoToItAsOneBlock) {
    const QByteArray data = Pattern(17 * 4096);
    Offer("g.bin", data.size());
    DataSocket().Open();
    DataSocket().Receive(data.left(4096));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->Writes() == 1; }, 10000));
    for (int piece = 1; piece < 17; ++piece) {
        DataSocket().Receive(data.mid(piece * 4096, 4096));
    }
    EXPECT_EQ(DataSocket().sent.size(), 17 * 4) << "every read acknowledged, none written yet";
    EXPECT_EQ(Slot().Record().Position, data.size());
    held->LetGo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Slot().Phase() == TransferPhase::Complete; }, 10000));
    EXPECT_EQ(held->Writes(), 2) << "the first read, then the sixteen gathered";
    EXPECT_EQ(ReadFile("g.bin"), data);
}

}  // namespace
