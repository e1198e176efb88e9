#include "offers/PackTable.h"

#include <algorithm>

PackTable::PackTable(const PackTable& other) {
    *this = other;
}

PackTable& PackTable::operator=(const PackTable& other) {
    if (this == &other) {
        return *this;
    }
    slots_.clear();
    slots_.reserve(other.slots_.size());
    for (const std::unique_ptr<PackEntry>& slot : other.slots_) {
        slots_.push_back(slot ? std::make_unique<PackEntry>(*slot) : nullptr);
    }
    return *this;
}

const PackEntry& PackTable::Empty() {
    static const PackEntry empty;
    return empty;
}

const PackEntry& PackTable::operator[](int number) const {
    const std::unique_ptr<PackEntry>& slot = slots_[static_cast<size_t>(number)];
    return slot ? *slot : Empty();
}

PackEntry& PackTable::Edit(int number) {
    std::unique_ptr<PackEntry>& slot = slots_[static_cast<size_t>(number)];
    if (!slot) {
        slot = std::make_unique<PackEntry>();
    }
    return *slot;
}

void PackTable::GrowTo(int upperBound) {
    if (upperBound > UpperBound()) {
        slots_.resize(static_cast<size_t>(upperBound) + 1);
    }
}

void PackTable::Clear() {
    slots_.clear();
    slots_.resize(1);
}

void PackTable::Append(const PackEntry& entry) {
    slots_.push_back(std::make_unique<PackEntry>(entry));
}

int PackTable::StoredCount() const {
    return static_cast<int>(
        std::count_if(slots_.begin() + 1, slots_.end(), [](const auto& slot) { return !!slot; }));
}
