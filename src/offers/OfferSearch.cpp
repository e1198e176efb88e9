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

OfferSearch::OfferSearch(const OfferTables& tables, MainViewState& view)
    : tables_(tables), view_(view) {}

void OfferSearch::btnFindClick() {
    const QString text = view_.txtFind.Text();
    if (text.isEmpty()) {
        return;
    }
    if (view_.fraFindTag != text) {
        view_.btnFindTag = kRestart;
        view_.txtFindTag = kRestart;
    }
    view_.fraFindTag = text;
    if (FindFrom(TagIndex(view_.txtFindTag), TagIndex(view_.btnFindTag), text.toLower())) {
        return;
    }
    // A search that had resumed after a match says so; either way the next one starts over.
    view_.btnFindCaption.SetText(view_.txtFindTag != kRestart ? QStringLiteral("Find Again")
                                                              : QStringLiteral("Not Found"));
    view_.btnFindTag = kRestart;
    view_.txtFindTag = kRestart;
}

bool OfferSearch::FindFrom(int startBot, int startPack, const QString& lowerText) {
    const BotTableType& bots = tables_.BotTable;
    for (int j = startBot; j <= bots.UpperBound(); ++j) {
        const BotEntry& bot = bots[j];
        if (!bot.Responded) {
            continue;
        }
        for (int p = j == startBot ? startPack : 1; p <= bot.PacksUpperBound(); ++p) {
            const PackEntry& pack = bot.Packs[p];
            if (pack.OfferRow == 0 || !pack.Description.toLower().contains(lowerText)) {
                continue;
            }
            view_.msgOffers.SetTopRow(pack.OfferRow);
            view_.btnFindTag = QString::number(p + 1);
            view_.txtFindTag = QString::number(j);
            view_.btnFindCaption.SetText(QStringLiteral("Find Next"));
            return true;
        }
    }
    return false;
}

void OfferSearch::txtFindEnterPressed() {
    btnFindClick();
}

void OfferSearch::txtFindChange(const QString& text) {
    view_.txtFind.SetText(text);
    view_.btnFindCaption.SetText(QStringLiteral("Find"));
}

void OfferSearch::btnFindGotFocus() {
    view_.msgOffers.Tag = QStringLiteral("don't scroll");
}

void OfferSearch::btnFindLostFocus() {
    view_.msgOffers.Tag = QStringLiteral("scroll");
}
