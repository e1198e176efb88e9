#pragma once

#include <utility>

struct OfferTables;
struct TransferRecord;

// The bot's request under way, as bot and pack index, when it is the request this transfer
// delivers; {b, 0} otherwise (b 0 when the bot is unknown). A transfer that ends may find the
// bot already working on the next request: a bot reports completion before the client's wait
// after the last block is over, and a user who sees that asks for the next pack. That request is
// not this transfer's to mark completed, cancelled or failed.
std::pair<int, int> FindOwnQueuedPack(const OfferTables& tables, const TransferRecord& slot);
