#include "transfers/OwnRequest.h"

#include "offers/Tables.h"
#include "queues/QueueTable.h"
#include "transfers/TransferRecord.h"

std::pair<int, int> FindOwnQueuedPack(const OfferTables& tables, const TransferRecord& slot) {
    const int b = FindBot(tables.BotTable, slot.Nick);
    if (b == 0) {
        return {0, 0};
    }
    const int p = FindQueuedPack(tables.BotTable[b]);
    // The same number and name as when the offer was taken, also in a rebuilt bot table.
    const bool own =
        p != 0 && p == slot.PackIndex && tables.BotTable[b].Packs[p].Description == slot.PackName;
    return {b, own ? p : 0};
}
