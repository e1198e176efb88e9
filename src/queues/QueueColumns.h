/*
 * Ties the queues grid's cell indexes to its header texts, so that code writing or reading a cell
 * can name the column.
 */
#pragma once

#include <array>

#include "session/GridColumns.h"

// The columns of the queues grid, by name, beside their header texts.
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

// Entries must stand in the enum's order, since position alone links a text to its column.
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
