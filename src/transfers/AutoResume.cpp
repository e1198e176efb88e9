#include "transfers/AutoResume.h"

#include "offers/Tables.h"
#include "platform/TcpSocket.h"
#include "queues/QueueTable.h"
#include "queues/RequestLines.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "transfers/Transfer.h"
#include "transfers/TransferWindowActions.h"

AutoResume::AutoResume(AppLog& log, CommandRoads& commands, OfferTables& tables,
                       QueueTable& queueTable, const TcpSocket& serverConnection,
                       TransferWindowActions& windowActions)
    : log_(log),
      commands_(commands),
      tables_(tables),
      queueTable_(queueTable),
      serverConnection_(serverConnection),
      windowActions_(windowActions) {}

void AutoResume::tmrAutoResumeTick(Transfer& transfer) {
    if (serverConnection_.State() != TcpSocket::sckConnected) {
        return;
    }
    const TransferSlot& slot = transfer.Slot;
    // Without a bot, or without a pack of its to name (the offer came unasked), there is nothing
    // to request again.
    if (slot.Nick.isEmpty() || slot.PackIndex == 0) {
        transfer.StopAutoResume();
        return;
    }
    const int b = FindBot(tables_.BotTable, slot.Nick);
    if (b == 0 || !tables_.BotTable[b].Present) {
        return;
    }
    // A rebuilt bot table may give the bot its old index back without the pack listed yet: that
    // entry is relinked too.
    if (slot.BotIndex != b || tables_.BotTable[b].PacksUpperBound() < slot.PackIndex) {
        ReRequestPackRelinked(transfer, b);
    } else {
        ReRequestPack(transfer, b);
    }
}

void AutoResume::ReRequestPack(Transfer& transfer, int b) {
    const TransferSlot& slot = transfer.Slot;
    queueTable_.WriteStatusCell(slot.QueueRow, QueueStatuses::AutoResuming);
    BotEntry& bot = tables_.BotTable[b];
    bot.Packs[static_cast<size_t>(slot.PackIndex)].Queued = true;
    bot.Requested = true;
    RequestAgain(transfer, b);
}

void AutoResume::ReRequestPackRelinked(Transfer& transfer, int b) {
    const TransferSlot& slot = transfer.Slot;
    queueTable_.WriteStatusCell(slot.QueueRow, QueueStatuses::AutoResuming);
    BotEntry& bot = tables_.BotTable[b];
    const int n = slot.PackIndex;
    if (bot.PacksUpperBound() < n) {
        bot.Packs.resize(static_cast<size_t>(n) + 1);
    }
    PackEntry& pack = bot.Packs[static_cast<size_t>(n)];
    pack.Number = static_cast<std::int16_t>(n);
    pack.Description = slot.PackName;
    // The request's row is the one the broken transfer had.
    pack.QueueRow = slot.QueueRow;
    pack.Queued = true;
    bot.Requested = true;
    RequestAgain(transfer, b);
}

void AutoResume::RequestAgain(Transfer& transfer, int b) {
    const int n = transfer.Slot.PackIndex;
    BotEntry& bot = tables_.BotTable[b];
    PackEntry& pack = bot.Packs[static_cast<size_t>(n)];
    commands_.SendServerCommand(RequestLine(bot, n));
    log_.AddToLog(QStringLiteral("Auto-Resuming ") + pack.Description);
    pack.Queued = true;
    pack.QueuedFor = QueueStatuses::Unknown;
    pack.Remaining = QueueStatuses::Unknown;
    pack.QueueStatus = QueueStatuses::AutoResuming;
    pack.QueuePlace = 999;
    pack.QueueLength = bot.FreeSlots < 1 ? 999 : 0;
    queueTable_.UpdateQueueRow(b, n);
    transfer.StopAutoResume();
    windowActions_.CancelButtonClick(transfer.Index);
}
