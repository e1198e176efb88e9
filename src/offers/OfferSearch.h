#pragma once

#include <QString>

struct FindViews;
struct GridViews;
struct OfferTables;

// The Find frame: steps through the offers whose description holds the search text, bot by bot
// and pack by pack, scrolling each match to the top of the offers grid. Its place between two
// clicks is kept in the tags of the frame, the text box and the button (MainViewState).
class OfferSearch {
public:
    OfferSearch(const OfferTables& tables, FindViews& find, GridViews& grids);

    void btnFindClick();
    // Enter in the text box searches as the button does.
    void txtFindEnterPressed();
    void txtFindChange(const QString& text);
    // While the button has the focus, new offers must not move the grid away from a match.
    void btnFindGotFocus();
    void btnFindLostFocus();

private:
    bool FindFrom(int startBot, int startPack, const QString& lowerText);

    const OfferTables& tables_;
    FindViews& find_;
    GridViews& grids_;
};
