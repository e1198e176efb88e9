/*
 * Empties the bot and channel tables together with their counters and grids, so that no stored row
 * number is left pointing into an emptied grid. The headers are written after the clearing, which
 * wipes row 0 too. The reset does not refresh the status bar; SetBotTotalsText does that from the
 * counters as they stand.
 */
#include "offers/ResetTables.h"

#include "offers/BeepGate.h"
#include "offers/GridColumns.h"
#include "offers/Tables.h"
#include "session/MainViewState.h"

namespace {

template <size_t N>
void WriteHeader(Grid& grid, const std::array<GridColumnHeader, N>& headers) {
    for (int col = 0; col < static_cast<int>(N); ++col) {
        const GridColumnHeader& header = headers[static_cast<size_t>(col)];
        grid.SetColAlignment(col, header.alignment);
        grid.SetHeaderAlignment(col, header.alignment);
        grid.WriteCell(0, col, QString::fromLatin1(header.text));
    }
}

// Clear keeps the row count, so SetRows must follow: 2 rows are the header and one empty row.
void ClearToOneEmptyRow(Grid& grid) {
    grid.Clear();
    grid.SetRows(2);
}

}  // namespace

void ResetTables(MainViewState& view, OfferTables& tables, BeepGate& beepGate) {
    view.CommandsList.Clear();
    view.RequestedBotsList.Clear();
    view.PossibleBotsList.Clear();
    view.RespondedBotsList.Clear();
    view.WaitBotsList.Clear();

    tables.BotTable.Reset();
    tables.ChannelTable.Reset();

    // Row 0 is the header, so the first offer belongs in row 1, the empty row left by the
    // clearing.
    tables.NextOfferRow = 1;
    tables.ChannelRowCount = 0;
    tables.RespondedBotCount = 0;
    tables.ServingBotCount = 0;
    tables.PossibleBotCount = 0;

    ClearToOneEmptyRow(view.msgChannels);
    ClearToOneEmptyRow(view.msgOffers);

    beepGate.ForbidBeep();

    WriteHeader(view.msgChannels, kChannelHeaders);
    WriteHeader(view.msgOffers, kOfferHeaders);
    WriteHeader(view.msgQueues, kQueueHeaders);

    tables.NextOfferRow = 1;
    tables.NextQueueRow = 1;
}

void SetBotTotalsText(ViewText& statusBar, const OfferTables& tables) {
    statusBar.SetText(
        QStringLiteral("Total possible bots:%1. Total responded bots:%2. Total serving bots:%3")
            .arg(tables.PossibleBotCount)
            .arg(tables.RespondedBotCount)
            .arg(tables.ServingBotCount));
}
