#pragma once

#include <array>

#include "platform/Grid.h"

// The columns of the channels and offers grids, by name, beside their header texts (the queues
// grid's are beside the queue table).

namespace ChannelColumn {
enum : int { Channel, Topic, ServingBots, PossibleBots, Status, Count };
}

namespace OfferColumn {
enum : int { Name, Size, Description, FreeSlots, TotalSlots, Channel, AdLine, Count };
}

struct GridColumnHeader {
    const char* text;
    int alignment;
};

// Writes the header row and the columns' alignments.
template <size_t N>
void WriteHeader(Grid& grid, const std::array<GridColumnHeader, N>& headers) {
    for (int col = 0; col < static_cast<int>(N); ++col) {
        const GridColumnHeader& header = headers[static_cast<size_t>(col)];
        grid.SetColAlignment(col, header.alignment);
        grid.SetHeaderAlignment(col, header.alignment);
        grid.WriteCell(0, col, QString::fromLatin1(header.text));
    }
}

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
