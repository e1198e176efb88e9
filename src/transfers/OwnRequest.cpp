/*
 * Finds which pack of a bot a transfer belongs to, by nick first and then by pack number and name
 * together; the second lookup falls back on the record's own pack when the first finds none.
 */
#include "transfers/OwnRequest.h"

#include "offers/Tables.h"
#include "queues/QueueTable.h"
#include "queues/SendCompletion.h"
#include "transfers/TransferRecord.h"

namespace {

// The same number and name as when the offer was taken, also in a rebuilt bot table.
bool IsOwnPack(const BotEntry& bot, int p, const TransferRecord& slot) {
    // The range is tested before Packs is indexed, so 0 or a number past a shrunken table ends
    // here.
    return p > 0 && p == slot.PackIndex && p <= bot.PacksUpperBound() &&
           bot.Packs[p].Description == slot.PackName;
}

}  // namespace

std::pair<int, int> FindOwnQueuedPack(const OfferTables& tables, const TransferRecord& slot) {
    const int b = FindBot(tables.BotTable, slot.Nick);
    if (b == 0) {
        return {0, 0};
    }
    const int p = FindQueuedPack(tables.BotTable[b]);
    return {b, IsOwnPack(tables.BotTable[b], p, slot) ? p : 0};
}

std::pair<int, int> FindOwnEndingPack(const OfferTables& tables, const TransferRecord& slot) {
    const auto [b, p] = FindOwnQueuedPack(tables, slot);
    if (b == 0 || p != 0) {
        return {b, p};
    }
    const BotEntry& bot = tables.BotTable[b];
    // Record on pack 5, bot now on 7: the lookup above gave {b, 0}, so row 5 is tried.
    const int own = slot.PackIndex;
    const bool completedByTheBot =
        IsOwnPack(bot, own, slot) && CompletedByTheBot(bot.Packs[own].Request);
    return {b, completedByTheBot ? own : 0};
}
