#include "offers/ResetTables.h"

#include <array>

#include "session/Client.h"

namespace {

struct Column {
    const char* header;
    int alignment;
};

constexpr int L = Grid::kAlignLeft;
constexpr int C = Grid::kAlignCentre;

const std::array<Column, 5> kChannelColumns = {
    {{"Channel", L}, {"Topic", L}, {"Serving Bots", C}, {"Possible Bots", C}, {"Status", L}}};
const std::array<Column, 7> kOfferColumns = {{{"Name", L},
                                              {"Size", C},
                                              {"Description", L},
                                              {"Free Slots", C},
                                              {"Total Slots", C},
                                              {"Channel", L},
                                              {"Ad Line", L}}};
const std::array<Column, 8> kQueueColumns = {{{"Name", L},
                                              {"Size", C},
                                              {"Description", L},
                                              {"Status", C},
                                              {"Queued For", C},
                                              {"Remaining", C},
                                              {"Queue Place", C},
                                              {"Queue Length", C}}};

template <size_t N>
void WriteHeader(Grid& grid, const std::array<Column, N>& columns) {
    for (int col = 0; col < static_cast<int>(N); ++col) {
        const Column& column = columns[static_cast<size_t>(col)];
        grid.SetColAlignment(col, column.alignment);
        grid.SetHeaderAlignment(col, column.alignment);
        grid.WriteCell(0, col, QString::fromLatin1(column.header));
    }
}

void ClearToOneEmptyRow(Grid& grid) {
    grid.Clear();
    grid.SetRows(2);
}

}  // namespace

void ResetTables(Client& client) {
    MainViewState& view = client.view;
    OfferTables& tables = client.general.Tables;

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

    client.general.BeepAllowed = false;

    WriteHeader(view.msgChannels, kChannelColumns);
    WriteHeader(view.msgOffers, kOfferColumns);
    WriteHeader(view.msgQueues, kQueueColumns);

    tables.NextOfferRow = 1;
    tables.NextQueueRow = 1;
}

void SetBotTotalsText(Client& client) {
    const OfferTables& tables = client.general.Tables;
    client.view.StatusBar.SetText(
        QStringLiteral("Total possible bots:%1. Total responded bots:%2. Total serving bots:%3")
            .arg(tables.PossibleBotCount)
            .arg(tables.RespondedBotCount)
            .arg(tables.ServingBotCount));
}
