/*
 * Returns the tables, counters, bot lists and two grids to their starting state, and words the
 * counters for the status bar. The reset does not touch the status bar, so the old totals stay
 * there until SetBotTotalsText is called.
 */
#include "offers/ResetTables.h"

#include "offers/BeepGate.h"
#include "offers/Tables.h"
#include "session/GridColumns.h"
#include "session/MainViewState.h"

namespace {

void ClearToOneEmptyRow(Grid& grid) {
    grid.Clear();
    grid.SetRows(2);
}

}  // namespace

void ResetTables(DebugViews& debug, GridViews& grids, OfferTables& tables, BeepGate& beepGate) {
    debug.CommandsList.Clear();
    debug.RequestedBotsList.Clear();
    debug.PossibleBotsList.Clear();
    debug.RespondedBotsList.Clear();
    debug.WaitBotsList.Clear();

    tables.BotTable.Reset();
    tables.ChannelTable.Reset();

    // Offers start at row 1, the empty row that ClearToOneEmptyRow leaves below row 0;
    // HandleClosingLine writes its next offer there.
    tables.NextOfferRow = 1;
    tables.ChannelRowCount = 0;
    tables.RespondedBotCount = 0;
    tables.ServingBotCount = 0;
    tables.PossibleBotCount = 0;

    ClearToOneEmptyRow(grids.msgChannels);
    ClearToOneEmptyRow(grids.msgOffers);

    beepGate.ForbidBeep();

    WriteHeader(grids.msgChannels, kChannelHeaders);
    WriteHeader(grids.msgOffers, kOfferHeaders);

    tables.NextOfferRow = 1;
}

void SetBotTotalsText(ViewText& statusBar, const OfferTables& tables) {
    statusBar.SetText(
        QStringLiteral("Total possible bots:%1. Total responded bots:%2. Total serving bots:%3")
            .arg(tables.PossibleBotCount)
            .arg(tables.RespondedBotCount)
            .arg(tables.ServingBotCount));
}
