/*
 * Gives grid columns their numbers and supplies matching header texts and alignments. Cells are
 * addressed by the enumerators and headers by array position, so both must keep the same order.
 */
#pragma once

#include <array>

#include "platform/Grid.h"

// The columns of the three main-window grids, by name, beside their header texts.

namespace ChannelColumn {
// Enumerators count from 0, so Count, kept last, equals the number of columns and sizes the header
// array.
enum : int { Channel, Topic, ServingBots, PossibleBots, Status, Count };
}

namespace OfferColumn {
// Name holds the bot's nick.
enum : int { Name, Size, Description, FreeSlots, TotalSlots, Channel, AdLine, Count };
}

namespace QueueColumn {
enum : int {
    Name,
    Size,
    Description,
    Status,
    QueuedFor,
    Remaining,
    QueuePlace,
    QueueLength,
    Count
};
}

struct GridColumnHeader {
    const char* text;
    int alignment;
};

// Too many headers will not compile, but a missing one does: the last element would then have a
// null text.
inline constexpr std::array<GridColumnHeader, ChannelColumn::Count> kChannelHeaders{{
    {"Channel", Grid::kAlignLeft},
    {"Topic", Grid::kAlignLeft},
    {"Serving Bots", Grid::kAlignCentre},
    {"Possible Bots", Grid::kAlignCentre},
    {"Status", Grid::kAlignLeft},
}};

inline constexpr std::array<GridColumnHeader, OfferColumn::Count> kOfferHeaders{{
    {"Name", Grid::kAlignLeft},
    {"Size", Grid::kAlignCentre},
    {"Description", Grid::kAlignLeft},
    {"Free Slots", Grid::kAlignCentre},
    {"Total Slots", Grid::kAlignCentre},
    {"Channel", Grid::kAlignLeft},
    {"Ad Line", Grid::kAlignLeft},
}};

inline constexpr std::array<GridColumnHeader, QueueColumn::Count> kQueueHeaders{{
    {"Name", Grid::kAlignLeft},
    {"Size", Grid::kAlignCentre},
    {"Description", Grid::kAlignLeft},
    {"Status", Grid::kAlignCentre},
    {"Queued For", Grid::kAlignCentre},
    {"Remaining", Grid::kAlignCentre},
    {"Queue Place", Grid::kAlignCentre},
    {"Queue Length", Grid::kAlignCentre},
}};
