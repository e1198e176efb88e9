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
// The pack whose row the transfer's own failure or time-out marks: its request under way as
// above, or one the bot's notice already called completed while the transfer still ran, which
// our end has the last word on. {b, 0} when there is neither.
std::pair<int, int> FindOwnEndingPack(const OfferTables& tables, const TransferRecord& slot);
