/*
 * Checks how the transfer table hands out its slots and how it sums the bytes still to come. Each
 * test gets a table sized as at start-up, takes slots through AllocateTransferSlot and gives them
 * back through Release on the transfer itself. A slot counts as taken from its allocation on, even
 * before Begin fills it. The byte tests go through TakeResume, which sets size and position
 * directly, so no bot and no connection are needed.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/BackgroundPools.h"
#include "platform/Clock.h"
#include "session/General.h"
#include "transfers/DownloadRecord.h"
#include "transfers/TransferTable.h"

namespace {

class TransferTableTest : public ::testing::Test {
protected:
    TransferTableTest() { table.SizeAtStartUp(); }
    void Release(int i) { table.TransferAt(i).Release(); }
    // A slot taken for a resume of so many bytes of the size, which waits for the bot's ACCEPT.
    int TakeResume(qint64 size, qint64 position) {
        const int i = table.AllocateTransferSlot();
        table.TransferAt(i).Begin({.Nick = QStringLiteral("Bot"),
                                   .FileName = QStringLiteral("file.bin"),
                                   .Address = QStringLiteral("127.0.0.1"),
                                   .Port = 5000,
                                   .Size = size,
                                   .ResumePath = QStringLiteral("/partial/file.bin"),
                                   .ResumePosition = position});
        return i;
    }

    // The table is built from the clock, the settings, the record and the pools, and the record
    // from the pools, so this order of declaration has to stay.
    ManualClock clock;
    Settings settings;
    BackgroundPools pools;
    DownloadRecord downloads{QString(), WriteMode::Inline, pools};
    TransferTable table{clock, settings, nullptr, downloads, WriteMode::Inline, pools};
};

TEST_F(TransferTableTest, SlotsAreTakenFromTenUpwardAndTheLowestFreeOneIsReused) {
    EXPECT_EQ(table.UpperBound(), 10) << "start-up makes slots 0 to 10";
    Transfer* first = &table.TransferAt(10);
    EXPECT_EQ(table.AllocateTransferSlot(), 10);
    EXPECT_EQ(table.AllocateTransferSlot(), 11);
    EXPECT_EQ(table.UpperBound(), 11);
    Release(10);
    EXPECT_EQ(table.AllocateTransferSlot(), 10);
    EXPECT_EQ(&table.TransferAt(10), first) << "the slot, and so its window, is the same one";

    EXPECT_EQ(table.AllocateTransferSlot(), 12);
    Release(11);
    EXPECT_EQ(table.AllocateTransferSlot(), 11);
    EXPECT_EQ(table.UpperBound(), 12) << "a freed slot is reused before the table grows";
}

TEST_F(TransferTableTest, SlotsBelowTenAreNeverTaken) {
    for (int n = 0; n < 25; ++n) {
        // Every third slot is given back at once, beginning with the first: of 25 rounds, 9 free
        // their slot and 16 keep it, so both reuse and growth are tried.
        const int i = table.AllocateTransferSlot();
        EXPECT_GE(i, 10);
        if (n % 3 == 0) {
            Release(i);
        }
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(table.TransferAt(i).Record().InUse) << i;
    }
}

TEST_F(TransferTableTest, OutstandingBytesCountLiveTransfersOnly) {
    TakeResume(5'000'000'000, 600);  // above 4 GiB, kept exactly
    Release(TakeResume(1000, 0));
    // 5,000,000,000 - 600 = 4,999,999,400; the released transfer would have added another 1000.
    EXPECT_EQ(table.OutstandingBytes(), 4'999'999'400);
}

// Sizes come from bots: however large they are, the sum neither overflows nor wraps below 0.
TEST_F(TransferTableTest, OutstandingBytesAreHeldAtTheLargestNumber) {
    // kMost is 2^63 - 1, so two sizes of 2^62 exceed it by just 1. Taking 1 off, as a position or
    // from a size, gives kMost itself; taking 2 off gives kMost - 1, from which the 100 of the
    // third case would overflow.
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    constexpr qint64 kLargest = qint64{1} << 62;
    const struct {
        std::vector<std::pair<qint64, qint64>> transfers;
        qint64 outstanding;
    } cases[] = {
        {{{kLargest, 0}, {kLargest, 0}}, kMost},
        {{{kLargest, 0}, {kLargest, 1}}, kMost},
        {{{kLargest, 0}, {kLargest, 2}, {100, 0}}, kMost},
        {{{100, 0}, {kMost, 0}}, kMost},
        {{{kMost, 0}, {kMost, 0}}, kMost},
        {{{kMost, 0}, {1, 0}}, kMost},
        {{{kLargest, 0}, {kLargest - 1, 0}}, kMost},
        {{{kLargest - 1, 0}, {kLargest - 1, 0}}, kMost - 1},
        {{{kLargest, kLargest - 10}, {kLargest, kLargest}}, 10},
    };
    for (const auto& c : cases) {
        std::vector<int> taken;
        for (const auto& [size, position] : c.transfers) {
            taken.push_back(TakeResume(size, position));
        }
        EXPECT_EQ(table.OutstandingBytes(), c.outstanding) << c.transfers.size();
        // One table serves all the cases, so a slot left taken would add its bytes to the next
        // sum.
        for (const int i : taken) {
            Release(i);
        }
    }
}

}  // namespace
