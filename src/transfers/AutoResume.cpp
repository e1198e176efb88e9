#include "transfers/AutoResume.h"

#include "offers/Tables.h"
#include "platform/TcpSocket.h"
#include "queues/QueueTable.h"
#include "queues/RequestLines.h"
#include "queues/RequestMoves.h"
#include "queues/RequestStates.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "transfers/TransferTable.h"
#include "transfers/TransferWindowActions.h"

AutoResume::AutoResume(AppLog& log, CommandRoads& commands, OfferTables& tables,
                       QueueTable& queueTable, TransferTable& transfers,
                       const TcpSocket& serverConnection, TransferWindowActions& windowActions)
    : log_(log),
      commands_(commands),
      tables_(tables),
      queueTable_(queueTable),
      transfers_(transfers),
      serverConnection_(serverConnection),
      windowActions_(windowActions) {}

void AutoResume::tmrAutoResumeTick(Transfer& transfer) {
    if (serverConnection_.State() != TcpSocket::sckConnected) {
        return;
    }
    const TransferRecord& r = transfer.Record();
    // Without a bot, or without a pack of its to name (the offer came unasked), there is nothing
    // to request again.
    if (r.Nick.isEmpty() || r.PackIndex == 0) {
        transfer.StopAutoResume();
        return;
    }
    // One writer per file: the pack already comes in another transfer, which the bot's new offer
    // would only meet.
    if (ArrivingElsewhere(transfer)) {
        log_.AddToLog(r.OfferedName + QStringLiteral(" is already arriving from ") + r.Nick);
        transfer.Release();
        return;
    }
    const int b = FindBot(tables_.BotTable, r.Nick);
    if (b == 0 || !tables_.BotTable[b].Present) {
        return;
    }
    // A rebuilt bot table may give the bot its old index back without the pack listed yet: that
    // entry is relinked too.
    if (r.BotIndex != b || tables_.BotTable[b].PacksUpperBound() < r.PackIndex) {
        ReRequestPackRelinked(transfer, b);
    } else {
        ReRequestPack(transfer, b);
    }
}

bool AutoResume::ArrivingElsewhere(const Transfer& transfer) const {
    for (const Transfer& other : transfers_.Transfers()) {
        const bool arriving = other.Live() || other.Phase() == TransferPhase::Complete ||
                              other.Phase() == TransferPhase::Flushing;
        if (&other != &transfer && arriving &&
            other.Record().Nick.compare(transfer.Record().Nick, Qt::CaseInsensitive) == 0 &&
            other.Record().OfferedName == transfer.Record().OfferedName) {
            return true;
        }
    }
    return false;
}

// The broken transfer's row, while it still shows that request: after a reconnect the row may
// belong to another request by now.
void AutoResume::MarkOldRow(const Transfer& transfer) {
    const TransferRecord& r = transfer.Record();
    if (queueTable_.RowShows(r.QueueRow, r.Nick, r.PackName)) {
        queueTable_.WriteStatusCell(r.QueueRow, QueueStatuses::AutoResuming);
    }
}

void AutoResume::ReRequestPack(Transfer& transfer, int b) {
    MarkOldRow(transfer);
    tables_.BotTable[b].Requested = true;
    RequestAgain(transfer, b);
}

void AutoResume::ReRequestPackRelinked(Transfer& transfer, int b) {
    MarkOldRow(transfer);
    const TransferRecord& r = transfer.Record();
    BotEntry& bot = tables_.BotTable[b];
    const int n = r.PackIndex;
    if (bot.PacksUpperBound() < n) {
        bot.Packs.GrowTo(n);
    }
    PackEntry& pack = bot.Packs.Edit(n);
    pack.Number = static_cast<std::int16_t>(n);
    pack.Description = r.PackName;
    // The request's row is the one the broken transfer had, while it still shows this request;
    // else it gets a row of its own.
    pack.QueueRow = queueTable_.RowShows(r.QueueRow, r.Nick, r.PackName) ? r.QueueRow : 0;
    bot.Requested = true;
    RequestAgain(transfer, b);
}

void AutoResume::RequestAgain(Transfer& transfer, int b) {
    const int n = transfer.Record().PackIndex;
    const BotEntry& bot = tables_.BotTable[b];
    commands_.SendServerCommand(RequestLine(bot, n));
    log_.AddToLog(QStringLiteral("Auto-Resuming ") + bot.Packs[n].Description);
    queueTable_.Apply(b, n, RequestMoves::AutoResuming(bot.FreeSlots));
    windowActions_.CancelButtonClick(transfer.Ticket());
}
