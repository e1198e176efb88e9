#pragma once

#include <QString>

struct DebugViews;
class ViewList;
struct OfferTables;

// "Get Bot Info": a plain-text summary of the bot picked in one of the four bot lists of the
// debug tab, taken from the list that last had the input focus. The lists are named by their
// models in MainViewState.
class BotInfo {
public:
    BotInfo(const OfferTables& tables, DebugViews& debug);

    void btnBotInfoClick();
    // The list's tag becomes "focus", the other three lists' "nofocus".
    void BotListGotFocus(const ViewList& list);
    // The last selected item of the list, -1 when nothing is selected.
    void BotListSelectionChanged(const ViewList& list, int lastSelected);

private:
    // The summary of the bot at this BotTable index, every line ended by CR LF.
    QString BotSummary(int botIndex) const;
    QString PickedNick() const;

    const OfferTables& tables_;
    DebugViews& debug_;
};
