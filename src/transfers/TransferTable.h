#pragma once

#include <QObject>
#include <memory>
#include <vector>

#include "platform/TcpSocket.h"
#include "transfers/Transfer.h"

class Clock;
struct Settings;

// The transfer slots, indexed from 0. Slots are only taken from index 10 upward; 0 to 9 stay
// empty. Each slot's window view goes with it (ReceiveWindows), and slot i's number selects its
// socket, time-out timer and file. The table never shrinks.
class TransferTable : public QObject {
    Q_OBJECT
public:
    TransferTable(const Clock& clock, const Settings& settings, SocketFactory makeSocket);

    static constexpr int kFirstSlot = 10;

    // Start-up: slots 0 to 10, keeping what they hold.
    void SizeAtStartUp();
    // Takes the lowest free slot from 10 up, growing the table when every one is taken; the slot
    // is marked in use and its other fields are left for the caller.
    int AllocateTransferSlot();

    int UpperBound() const { return static_cast<int>(slots_.size()) - 1; }
    Transfer& Slot(int i) { return *slots_[static_cast<size_t>(i)]; }
    const Transfer& Slot(int i) const { return *slots_[static_cast<size_t>(i)]; }
    // What the live transfers still have to receive: FileSize - Position over the slots in use.
    qint64 OutstandingBytes() const;

signals:
    // A new slot exists: its events are to be wired, its window made when it first shows.
    void SlotCreated(Transfer& transfer);

private:
    void GrowTo(int upperBound);

    const Clock& clock_;
    const Settings& settings_;
    const SocketFactory makeSocket_;
    std::vector<std::unique_ptr<Transfer>> slots_;
};
