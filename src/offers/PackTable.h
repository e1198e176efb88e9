#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// A queue place or length the bot has not told.
inline constexpr std::int16_t kNoQueuePlace = 999;

// Where the request of a pack stands, as its queues-grid row shows it. It changes only through
// the named moves of the queue table (queues/RequestMoves.h).
struct RequestState {
    // The bot's request under way: the last pack of a bot with this set.
    bool Queued = false;
    QString QueuedFor;
    QString Remaining;
    QString QueueStatus;
    std::int16_t QueuePlace = kNoQueuePlace;
    std::int16_t QueueLength = kNoQueuePlace;
};

struct PackEntry {
    std::int16_t Number = 0;
    QString Description;
    QString Size;
    std::int32_t OfferRow = 0;
    bool NewOffer = false;
    std::int32_t QueueRow = 0;
    RequestState Request;
};

// A bot's packs, indexed by pack number from 1 to the upper bound; element 0 is never a pack.
// A bot decides the numbers, so one list line "#32767 ..." sets the bound that high: elements no
// line has filled read as empty entries and cost one pointer each, not a whole entry.
class PackTable {
public:
    PackTable() = default;
    PackTable(const PackTable& other);
    PackTable& operator=(const PackTable& other);
    PackTable(PackTable&&) noexcept = default;
    PackTable& operator=(PackTable&&) noexcept = default;
    ~PackTable() = default;

    int UpperBound() const { return static_cast<int>(slots_.size()) - 1; }
    // The element as it reads: an empty entry where nothing was stored.
    const PackEntry& operator[](int number) const;
    // The element to change, stored from now on; number is within the bound.
    PackEntry& Edit(int number);
    // Grows the bound to at least upperBound; never shrinks.
    void GrowTo(int upperBound);
    // Only element 0 is left.
    void Clear();
    // Appends an element after the bound.
    void Append(const PackEntry& entry);
    // Elements that hold an entry of their own, the rest reading as empty ones.
    int StoredCount() const;

private:
    static const PackEntry& Empty();

    std::vector<std::unique_ptr<PackEntry>> slots_ = std::vector<std::unique_ptr<PackEntry>>(1);
};
