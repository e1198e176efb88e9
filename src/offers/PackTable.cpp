/*
 * Keeps packs in a sparse map beside a separate upper bound: reading a gap gives one shared empty
 * entry and stores nothing, while Edit stores the element but leaves raising the bound to GrowTo.
 */
#include "offers/PackTable.h"

#include <algorithm>

const PackEntry& PackTable::Empty() {
    static const PackEntry empty;
    return empty;
}

const PackEntry& PackTable::operator[](int number) const {
    const auto found = stored_.find(number);
    return found == stored_.end() ? Empty() : found->second;
}

PackEntry& PackTable::Edit(int number) {
    return stored_[number];
}

void PackTable::GrowTo(int upperBound) {
    upperBound_ = std::max(upperBound_, upperBound);
}

void PackTable::Clear() {
    stored_.clear();
    upperBound_ = 0;
}

void PackTable::Append(const PackEntry& entry) {
    stored_[++upperBound_] = entry;
}

// A pack line numbered 0 can store element 0, which is not counted.
int PackTable::StoredCount() const {
    return static_cast<int>(stored_.size() - stored_.count(0));
}
