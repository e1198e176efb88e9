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

void ResetTables(MainViewState& view, OfferTables& tables, BeepGate& beepGate) {
    view.CommandsList.Clear();
    view.RequestedBotsList.Clear();
    view.PossibleBotsList.Clear();
    view.RespondedBotsList.Clear();
    view.WaitBotsList.Clear();

    tables.BotTable.Reset();
    tables.ChannelTable.Reset();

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

    tables.NextOfferRow = 1;
}

void SetBotTotalsText(ViewText& statusBar, const OfferTables& tables) {
    statusBar.SetText(
        QStringLiteral("Total possible bots:%1. Total responded bots:%2. Total serving bots:%3")
            .arg(tables.PossibleBotCount)
            .arg(tables.RespondedBotCount)
            .arg(tables.ServingBotCount));
}
