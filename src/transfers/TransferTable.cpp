#include "transfers/TransferTable.h"

#include <algorithm>

TransferTable::TransferTable(const Clock& clock, const Settings& settings, SocketFactory makeSocket,
                             DownloadRecord& downloads, WriteMode writes, BackgroundPools& pools)
    : clock_(clock),
      settings_(settings),
      makeSocket_(std::move(makeSocket)),
      downloads_(downloads),
      writes_(writes),
      pools_(pools) {}

void TransferTable::SizeAtStartUp() {
    GrowTo(kFirstSlot);
}

void TransferTable::GrowTo(int upperBound) {
    while (UpperBound() < upperBound) {
        const int index = UpperBound() + 1;
        slots_.push_back(std::make_unique<Transfer>(index, clock_, settings_, makeSocket_,
                                                    downloads_, writes_, pools_,
                                                    [this] { return TakingCount(); }));
        emit SlotCreated(*slots_.back());
    }
}

int TransferTable::AllocateTransferSlot() {
    int taken = kFirstSlot;
    while (taken <= UpperBound() && TransferAt(taken).Record.InUse) {
        ++taken;
    }
    GrowTo(taken);
    TransferRecord& record = TransferAt(taken).Record;
    record.InUse = true;
    record.Serial = ++lastSerial_;
    return taken;
}

Transfer* TransferTable::Find(const TransferTicket& ticket) {
    if (ticket.Index < kFirstSlot || ticket.Index > UpperBound()) {
        return nullptr;
    }
    Transfer& transfer = TransferAt(ticket.Index);
    const bool same = transfer.Record.InUse && transfer.Record.Serial == ticket.Serial;
    return same ? &transfer : nullptr;
}

qint64 TransferTable::OutstandingBytes() const {
    qint64 total = 0;
    for (int i = 1; i <= UpperBound(); ++i) {
        const TransferRecord& record = TransferAt(i).Record;
        if (record.InUse) {
            total += record.FileSize - record.Position;
        }
    }
    return total;
}

int TransferTable::LiveCount(const QString& nick) const {
    int count = 0;
    for (const auto& transfer : slots_) {
        const bool ofNick =
            nick.isEmpty() || transfer->Record.Nick.compare(nick, Qt::CaseInsensitive) == 0;
        count += transfer->Live() && ofNick ? 1 : 0;
    }
    return count;
}

int TransferTable::TakingCount() const {
    return static_cast<int>(std::count_if(
        slots_.begin(), slots_.end(), [](const auto& transfer) { return transfer->TakingData(); }));
}

bool TransferTable::Writing(const QString& path) const {
    if (path.isEmpty()) {
        return false;
    }
    for (const auto& transfer : slots_) {
        if (transfer->Record.InUse && transfer->Record.LocalPath == path) {
            return true;
        }
    }
    return false;
}

bool TransferTable::SameOfferLive(const QString& nick, const QString& offeredName, int port,
                                  qint64 size) const {
    for (const auto& transfer : slots_) {
        const TransferRecord& r = transfer->Record;
        if (transfer->Live() && r.Nick.compare(nick, Qt::CaseInsensitive) == 0 &&
            r.OfferedName == offeredName && r.Port == port && r.FileSize == size) {
            return true;
        }
    }
    return false;
}
