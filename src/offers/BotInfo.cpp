/*
 * Shows a text summary of one bot from the debug tab's lists. Focus and selection events are
 * stored as marks beside each list, and the button click reads them back to find the nick, then
 * the table entry. The picked list therefore stays known after the focus has moved elsewhere.
 */
#include "offers/BotInfo.h"

#include <array>
#include <utility>

#include "offers/Tables.h"
#include "platform/TextTrim.h"
#include "session/MainViewState.h"

namespace {

const QString kFocus = QStringLiteral("focus");
const QString kCrLf = QStringLiteral("\r\n");

using BotListRef = std::pair<const ViewList*, DebugViews::BotListMarks*>;

// The four lists in the order a focus tag is looked for.
std::array<BotListRef, 4> BotLists(DebugViews& debug) {
    return {{
        {&debug.WaitBotsList, &debug.WaitBotsMarks},
        {&debug.RequestedBotsList, &debug.RequestedBotsMarks},
        {&debug.RespondedBotsList, &debug.RespondedBotsMarks},
        {&debug.PossibleBotsList, &debug.PossibleBotsMarks},
    }};
}

}  // namespace

BotInfo::BotInfo(const OfferTables& tables, DebugViews& debug) : tables_(tables), debug_(debug) {}

void BotInfo::btnBotInfoClick() {
    // Cleared first, so that a click without a usable pick leaves the box empty rather than
    // showing the previous bot.
    debug_.txtBotInfo.SetText(QString());
    const QString nick = PickedNick();
    // An empty nick would find the table's empty spare.
    const int b = nick.isEmpty() ? 0 : FindBot(tables_.BotTable, nick);
    if (b == 0) {
        return;
    }
    debug_.txtBotInfo.SetText(BotSummary(b));
}

QString BotInfo::PickedNick() const {
    for (const auto& [list, marks] : BotLists(debug_)) {
        if (marks->Tag != kFocus) {
            continue;
        }
        // The index was stored earlier and the list may have shrunk since, as WaitBotsList does
        // when its requests go out; an index out of range counts as no pick.
        const int selected = marks->LastSelected;
        return selected >= 0 && selected < list->Count() ? list->Item(selected) : QString();
    }
    return {};
}

QString BotInfo::BotSummary(int botIndex) const {
    const BotEntry& bot = tables_.BotTable[botIndex];
    QString text = QStringLiteral("Nick: ") + bot.Nick + kCrLf;
    text += QStringLiteral("Channel: ") + bot.Channel + kCrLf;
    // Packs count from 1; a bot without packs gets only its nick, channel and ad line.
    for (int b = 1; b <= bot.PacksUpperBound(); ++b) {
        text += kCrLf;
        text += QStringLiteral("** Pack #%1 **").arg(b) + kCrLf;
        text += TrimLeadingBlanks(bot.Packs[b].Description) + kCrLf;
    }
    text += kCrLf;
    text += QStringLiteral("Ad Line: ") + bot.AdLine + kCrLf;
    return text;
}

void BotInfo::BotListGotFocus(const ViewList& list) {
    for (const auto& [other, marks] : BotLists(debug_)) {
        // Lists are told apart by address, so the caller must pass the model held in DebugViews,
        // not a copy.
        marks->Tag = other == &list ? kFocus : QStringLiteral("nofocus");
    }
}

void BotInfo::BotListSelectionChanged(const ViewList& list, int lastSelected) {
    for (const auto& [other, marks] : BotLists(debug_)) {
        if (other == &list) {
            marks->LastSelected = lastSelected;
        }
    }
}
