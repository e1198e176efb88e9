#pragma once

#include <QString>
#include <cstdint>
#include <map>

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
// A bot decides the numbers, so one list line "#32767 ..." sets the bound that high: only the
// elements that were stored cost memory, one entry each; the rest read as empty entries.
class PackTable {
public:
    int UpperBound() const { return upperBound_; }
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

    int upperBound_ = 0;
    // A map keeps each entry where it is while others are stored, as Edit's callers expect.
    std::map<int, PackEntry> stored_;
};
