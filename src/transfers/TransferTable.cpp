#include "transfers/TransferTable.h"

TransferTable::TransferTable(const Clock& clock, const Settings& settings, SocketFactory makeSocket)
    : clock_(clock), settings_(settings), makeSocket_(std::move(makeSocket)) {}

void TransferTable::SizeAtStartUp() {
    GrowTo(kFirstSlot);
}

void TransferTable::GrowTo(int upperBound) {
    while (UpperBound() < upperBound) {
        const int index = UpperBound() + 1;
        slots_.push_back(std::make_unique<Transfer>(index, clock_, settings_, makeSocket_));
        emit SlotCreated(*slots_.back());
    }
}

int TransferTable::AllocateTransferSlot() {
    for (int i = kFirstSlot; i <= UpperBound(); ++i) {
        if (!Slot(i).Slot.InUse) {
            Slot(i).Slot.InUse = true;
            return i;
        }
    }
    const int added = std::max(UpperBound(), kFirstSlot - 1) + 1;
    GrowTo(added);
    Slot(added).Slot.InUse = true;
    return added;
}

qint64 TransferTable::OutstandingBytes() const {
    qint64 total = 0;
    for (int i = 1; i <= UpperBound(); ++i) {
        const TransferSlot& slot = Slot(i).Slot;
        if (slot.InUse) {
            total += slot.FileSize - slot.Position;
        }
    }
    return total;
}
