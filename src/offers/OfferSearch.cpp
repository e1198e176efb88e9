/*
 * Searches the descriptions of published packs without regard to case, one match per click. Three
 * tags carry the position between clicks: the frame's holds the last text searched, the text box's
 * the bot index and the button's the pack to resume at. FindFrom moves them past a match, and
 * btnFindClick sets them back when the text differs or nothing more is found.
 */
#include "offers/OfferSearch.h"

#include <algorithm>

#include "offers/Tables.h"
#include "session/MainViewState.h"

namespace {

const QString kRestart = QStringLiteral("0");

// A tag as a start index: empty or unreadable reads as 0.
int TagIndex(const QString& tag) {
    return std::max(tag.toInt(), 0);
}

}  // namespace

OfferSearch::OfferSearch(const OfferTables& tables, FindViews& find, GridViews& grids)
    : tables_(tables), find_(find), grids_(grids) {}

void OfferSearch::btnFindClick() {
    const QString text = find_.txtFind.Text();
    if (text.isEmpty()) {
        return;
    }
    if (find_.fraFindTag != text) {
        find_.btnFindTag = kRestart;
        find_.txtFindTag = kRestart;
    }
    find_.fraFindTag = text;
    if (FindFrom(TagIndex(find_.txtFindTag), TagIndex(find_.btnFindTag), text.toLower())) {
        return;
    }
    // A search that had resumed after a match says so; either way the next one starts over.
    find_.btnFindCaption.SetText(find_.txtFindTag != kRestart ? QStringLiteral("Find Again")
                                                              : QStringLiteral("Not Found"));
    find_.btnFindTag = kRestart;
    find_.txtFindTag = kRestart;
}

bool OfferSearch::FindFrom(int startBot, int startPack, const QString& lowerText) {
    const BotTableType& bots = tables_.BotTable;
    // The unused element 0 and the empty spare at the end are within this range; their Responded
    // is false, so they are skipped.
    for (int j = startBot; j <= bots.UpperBound(); ++j) {
        const BotEntry& bot = bots[j];
        if (!bot.Responded) {
            continue;
        }
        // Only the bot resumed at starts partway. After a match at bot 3, pack 7, the tags hold 3
        // and 8, so the next click tries bot 3 from pack 8 and then bot 4 from pack 1.
        for (int p = j == startBot ? startPack : 1; p <= bot.PacksUpperBound(); ++p) {
            const PackEntry& pack = bot.Packs[p];
            if (pack.OfferRow == 0 || !pack.Description.toLower().contains(lowerText)) {
                continue;
            }
            grids_.msgOffers.SetTopRow(pack.OfferRow);
            find_.btnFindTag = QString::number(p + 1);
            find_.txtFindTag = QString::number(j);
            find_.btnFindCaption.SetText(QStringLiteral("Find Next"));
            return true;
        }
    }
    return false;
}

void OfferSearch::txtFindEnterPressed() {
    btnFindClick();
}

void OfferSearch::txtFindChange(const QString& text) {
    find_.txtFind.SetText(text);
    find_.btnFindCaption.SetText(QStringLiteral("Find"));
}

void OfferSearch::btnFindGotFocus() {
    // OfferParsing::ScrollToNewest compares the tag with this exact text, so both places must
    // change together.
    grids_.msgOffers.Tag = QStringLiteral("don't scroll");
}

void OfferSearch::btnFindLostFocus() {
    grids_.msgOffers.Tag = QStringLiteral("scroll");
}
