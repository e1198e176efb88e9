/*
 * Turns a double-click on a queues-grid row into the withdrawal of that request. The nick leads to
 * the bot, the row number to the pack, and the pack's status decides the outcome: a line to the
 * bot, a local cancellation or just a log message. State changes go through QueueTable::Apply,
 * which also updates the row and the slot.
 */
#include "queues/Removals.h"

#include "offers/Tables.h"
#include "platform/Grid.h"
#include "queues/QueueColumns.h"
#include "queues/QueueTable.h"
#include "queues/RequestLines.h"
#include "queues/RequestMoves.h"
#include "queues/RequestStates.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "session/GridColumns.h"

namespace {

bool IsOneOf(const QString& status, std::initializer_list<QString> statuses) {
    return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

}  // namespace

Removals::Removals(AppLog& log, CommandRoads& commands, OfferTables& tables, QueueTable& queueTable,
                   Grid& msgQueues)
    : log_(log),
      commands_(commands),
      tables_(tables),
      queueTable_(queueTable),
      msgQueues_(msgQueues) {}

void Removals::QueuesDblClick(int row) {
    msgQueues_.SetCol(QueueColumn::Name);
    RemoveRequest(row, msgQueues_.CellText(row, QueueColumn::Name));
}

void Removals::RemoveRequest(int row, const QString& nick) {
    using namespace QueueStatuses;
    const int b = FindBot(tables_.BotTable, nick);
    // FindBot's 0 means no such bot, so it is tested before the index is used.
    if (b == 0 || !tables_.BotTable[b].Responded) {
        log_.AddToLog(QStringLiteral("Error finding queue entry"));
        return;
    }
    BotEntry& bot = tables_.BotTable[b];
    int p = 0;
    for (int i = 0; i <= bot.PacksUpperBound(); ++i) {
        // If two packs carry the same row number, the higher pack wins.
        if (bot.Packs[i].QueueRow == row) {
            p = i;
        }
    }
    const QString status = bot.Packs[p].Request.QueueStatus;
    // Unknown belongs here because the request has been sent and not yet answered, so the bot may
    // already hold it.
    if (IsOneOf(status, {QueuedOnBot, AlreadyQueued, Unknown})) {
        commands_.SendServerCommand(RemoveLine(bot));
        queueTable_.Apply(b, p, RequestMoves::RemoveRequested());
        log_.AddToLog(QStringLiteral("Requested removal from ") + bot.Nick +
                      QStringLiteral("'s queue"));
    } else if (IsOneOf(status, {TransferCompleted, ConnectionLost, Cancelled, Timeout, NonStarter,
                                Removed})) {
        // These requests are already over, so the record and the row stay untouched.
        log_.AddToLog(QStringLiteral("No packs to remove on bot ") + bot.Nick);
    } else if (status == ReceivingFile) {
        log_.AddToLog(QStringLiteral(
            "Use the Cancel button on the download window to cancel a download in progress."));
    } else if (IsOneOf(status, {QueueFull, LocallyQueued})) {
        // A cancelled full-queue request is no longer the bot's request under way: the bot is
        // free for the next one.
        queueTable_.Apply(b, p, RequestMoves::CancelledBeforeSending(status == QueueFull));
    }
}
