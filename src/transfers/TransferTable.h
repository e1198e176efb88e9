#pragma once

#include <QObject>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/TcpSocket.h"
#include "transfers/Transfer.h"

class BackgroundPools;
class Clock;
class DownloadRecord;
class OutputSteps;
struct Settings;

// The transfers, one per slot, indexed from 0. Slots are only taken from index 10 upward; 0 to 9
// stay empty. A slot is a Transfer that owns its socket, timers, file and window view
// (ReceiveWindows shows it); the slot number names it to the window's buttons. The table never
// shrinks.
class TransferTable : public QObject {
    Q_OBJECT
public:
    // The transfers of slots from a start on, as a range of transfers rather than of their
    // owning pointers (a plain range type: the standard library's views do not build with every
    // compiler the suite uses).
    template <typename T, typename Slot>
    class Range {
    public:
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = std::remove_const_t<T>;
            using difference_type = std::ptrdiff_t;
            using pointer = T*;
            using reference = T&;
            Iterator() = default;
            explicit Iterator(Slot at) : at_(at) {}
            T& operator*() const { return **at_; }
            T* operator->() const { return at_->get(); }
            Iterator& operator++() {
                ++at_;
                return *this;
            }
            Iterator operator++(int) {
                Iterator before = *this;
                ++at_;
                return before;
            }
            bool operator==(const Iterator& other) const { return at_ == other.at_; }

        private:
            Slot at_{};
        };
        Range(Slot first, Slot last) : first_(first), last_(last) {}
        Iterator begin() const { return Iterator(first_); }
        Iterator end() const { return Iterator(last_); }

    private:
        Slot first_;
        Slot last_;
    };

    TransferTable(const Clock& clock, const Settings& settings, SocketFactory makeSocket,
                  DownloadRecord& downloads, WriteMode writes, BackgroundPools& pools,
                  std::shared_ptr<OutputSteps> fileSteps = nullptr);

    static constexpr int kFirstSlot = 10;

    // Start-up: slots 0 to 10, keeping what they hold.
    void SizeAtStartUp();
    // Takes the lowest free slot from 10 up, growing the table when every one is taken; the slot
    // is marked in use with a serial of its own, and its other fields are left to Begin.
    int AllocateTransferSlot();

    int UpperBound() const { return static_cast<int>(slots_.size()) - 1; }
    Transfer& TransferAt(int i) { return *slots_[static_cast<size_t>(i)]; }
    const Transfer& TransferAt(int i) const { return *slots_[static_cast<size_t>(i)]; }
    // The slots transfers are taken into, from 10 up in slot order, in use or not. The table must
    // not grow while they are visited.
    Range<Transfer, std::vector<std::unique_ptr<Transfer>>::iterator> Transfers();
    Range<const Transfer, std::vector<std::unique_ptr<Transfer>>::const_iterator> Transfers() const;
    // The transfer the ticket names, while it is still that one; null once it has ended.
    Transfer* Find(const TransferTicket& ticket);
    // What the live transfers still have to receive: FileSize - Position over the slots in use,
    // none below 0, the sum held at the largest number rather than overflowing.
    qint64 OutstandingBytes() const;

    // Transfers that hold a slot (connecting, waiting for ACCEPT, listening, receiving, or
    // broken); of one bot (any case) when a nick is given.
    int SlotsHeld(const QString& nick = {}) const;
    // Transfers receiving, or taking what their sender sent before it closed.
    int TakingCount() const;
    // A transfer in use writes, or is about to resume, the file at the path.
    bool Writing(const QString& path) const;
    // A live transfer of the same offer (bot in any case, name, port and size): a bot repeats an
    // offer that was not taken at once.
    bool SameOfferLive(const QString& nick, const QString& offeredName, int port,
                       qint64 size) const;

signals:
    // A new slot exists: its events are to be wired, its window made when it first shows.
    void SlotCreated(Transfer& transfer);

private:
    void GrowTo(int upperBound);

    const Clock& clock_;
    const Settings& settings_;
    const SocketFactory makeSocket_;
    DownloadRecord& downloads_;
    const WriteMode writes_;
    BackgroundPools& pools_;
    const std::shared_ptr<OutputSteps> fileSteps_;
    std::vector<std::unique_ptr<Transfer>> slots_;
    quint64 lastSerial_ = 0;
};
