/*
 * Owns the transfer slots, hands out the lowest free one, and answers questions about all of them
 * by walking their records. Slots are created by GrowTo alone, which passes each new Transfer the
 * shared services and announces it. A transfer is named from outside by slot index and serial
 * together, so a reused slot is not mistaken for its earlier holder. Bytes outstanding, slots held
 * and files being written are computed afresh on each call rather than cached.
 */
#include "transfers/TransferTable.h"

#include <algorithm>
#include <limits>

TransferTable::TransferTable(const Clock& clock, const Settings& settings, SocketFactory makeSocket,
                             DownloadRecord& downloads, WriteMode writes, BackgroundPools& pools,
                             std::shared_ptr<OutputSteps> fileSteps)
    : clock_(clock),
      settings_(settings),
      makeSocket_(std::move(makeSocket)),
      downloads_(downloads),
      writes_(writes),
      pools_(pools),
      fileSteps_(std::move(fileSteps)) {}

void TransferTable::SizeAtStartUp() {
    GrowTo(kFirstSlot);
}

void TransferTable::GrowTo(int upperBound) {
    // An empty table has an upper bound of -1, so GrowTo(10) creates slots 0 to 10; a bound
    // already reached adds nothing.
    while (UpperBound() < upperBound) {
        const int index = UpperBound() + 1;
        // Each slot is allocated on its own, so references to a Transfer stay valid when the
        // vector reallocates, though iterators from Transfers() do not.
        slots_.push_back(std::make_unique<Transfer>(
            index, clock_, settings_, makeSocket_, downloads_, writes_, pools_,
            [this] { return TakingCount(); }, fileSteps_));
        // Emitted once the slot is in the table, so a handler can already reach it by its index.
        emit SlotCreated(*slots_.back());
    }
}

int TransferTable::AllocateTransferSlot() {
    int taken = kFirstSlot;
    while (taken <= UpperBound() && TransferAt(taken).Record().InUse) {
        ++taken;
    }
    // Does nothing when the loop stopped at a free slot. With 10 and 11 both in use and 11 the
    // last, taken is 12 and one slot is added.
    GrowTo(taken);
    // Incremented first, so serials start at 1 and differ from the record's default of 0.
    TransferAt(taken).Allocate(++lastSerial_);
    return taken;
}

Transfer* TransferTable::Find(const TransferTicket& ticket) {
    // The index is checked before TransferAt, which does no bounds check of its own.
    if (ticket.Index < kFirstSlot || ticket.Index > UpperBound()) {
        return nullptr;
    }
    Transfer& transfer = TransferAt(ticket.Index);
    const bool same = transfer.Record().InUse && transfer.Record().Serial == ticket.Serial;
    return same ? &transfer : nullptr;
}

qint64 TransferTable::OutstandingBytes() const {
    // Saturating: the sizes come from bots, and a sum past the largest number is no sum at all.
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    qint64 total = 0;
    for (const Transfer& transfer : Transfers()) {
        const TransferRecord& record = transfer.Record();
        if (!record.InUse) {
            continue;
        }
        const qint64 left = std::max<qint64>(record.FileSize - record.Position, 0);
        // Compared by subtraction, since total + left could itself overflow; total stays between 0
        // and kMost, so kMost - total cannot.
        total = left > kMost - total ? kMost : total + left;
    }
    return total;
}

TransferTable::Range<Transfer, std::vector<std::unique_ptr<Transfer>>::iterator>
TransferTable::Transfers() {
    // Clamped to the table's size, so a table not yet grown to slot 10 gives an empty range rather
    // than an iterator past the end.
    const auto from = static_cast<std::ptrdiff_t>(std::min<size_t>(kFirstSlot, slots_.size()));
    return {slots_.begin() + from, slots_.end()};
}

TransferTable::Range<const Transfer, std::vector<std::unique_ptr<Transfer>>::const_iterator>
TransferTable::Transfers() const {
    const auto from = static_cast<std::ptrdiff_t>(std::min<size_t>(kFirstSlot, slots_.size()));
    return {slots_.cbegin() + from, slots_.cend()};
}

int TransferTable::SlotsHeld(const QString& nick) const {
    int count = 0;
    for (const Transfer& transfer : Transfers()) {
        const bool ofNick =
            nick.isEmpty() || transfer.Record().Nick.compare(nick, Qt::CaseInsensitive) == 0;
        count += transfer.HoldsASlot() && ofNick ? 1 : 0;
    }
    return count;
}

int TransferTable::TakingCount() const {
    const auto transfers = Transfers();
    return static_cast<int>(std::count_if(transfers.begin(), transfers.end(),
                                          [](const Transfer& t) { return t.TakingData(); }));
}

bool TransferTable::Writing(const QString& path) const {
    // A record has no path until its file is known, so an empty path would match those transfers.
    if (path.isEmpty()) {
        return false;
    }
    const auto transfers = Transfers();
    return std::any_of(transfers.begin(), transfers.end(), [&path](const Transfer& transfer) {
        return transfer.Record().InUse && transfer.Record().LocalPath == path;
    });
}

bool TransferTable::SameOfferLive(const QString& nick, const QString& offeredName, int port,
                                  qint64 size) const {
    for (const Transfer& transfer : Transfers()) {
        const TransferRecord& r = transfer.Record();
        // Compares the name as offered, not FileName, which is the local name and may differ from
        // it.
        if (transfer.Live() && r.Nick.compare(nick, Qt::CaseInsensitive) == 0 &&
            r.OfferedName == offeredName && r.Port == port && r.FileSize == size) {
            return true;
        }
    }
    return false;
}
