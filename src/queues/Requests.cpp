/*
 * Turns the choice of a pack into a request line for its bot or an entry in the local queue. A
 * grid row or a pack number is resolved to bot index b and pack index p, and both ways lead to
 * RequestFoundPack, which sends at once when FindQueuedPack finds nothing and otherwise may queue
 * locally. Index 0 means "none" for bots and packs alike. Both outcomes add the queue row first
 * and then apply a move to the request.
 */
#include "queues/Requests.h"

#include "offers/Tables.h"
#include "queues/QueueTable.h"
#include "queues/RequestLines.h"
#include "queues/RequestMoves.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "session/General.h"
#include "session/GridColumns.h"
#include "session/MainViewState.h"

// The arguments are kept as references, so the objects behind them must outlive this one.
Requests::Requests(AppLog& log, CommandRoads& commands, const Settings& settings,
                   OfferTables& tables, DebugViews& debug, GridViews& grids, QueueTable& queueTable)
    : log_(log),
      commands_(commands),
      settings_(settings),
      tables_(tables),
      debug_(debug),
      grids_(grids),
      queueTable_(queueTable) {}

void Requests::OffersDblClick(int row) {
    grids_.msgOffers.SetCol(OfferColumn::Name);
    RequestPack(row, grids_.msgOffers.CellText(row, OfferColumn::Name));
}

void Requests::RequestPack(int row, const QString& nick) {
    const int b = FindBot(tables_.BotTable, nick);
    // Testing b against 0 first keeps the "not found" index from being read as a bot.
    if (b == 0 || !tables_.BotTable[b].Responded) {
        log_.AddToLog(QStringLiteral("Error finding valid pack"));
        return;
    }
    BotEntry& bot = tables_.BotTable[b];
    if (!bot.Present) {
        log_.AddToLog(bot.Nick + QStringLiteral(" is not online."));
        return;
    }
    int p = 0;
    for (int i = 0; i <= bot.PacksUpperBound(); ++i) {
        // The search runs to the end, so the last pack with this row would win.
        if (bot.Packs[i].OfferRow == row) {
            p = i;
        }
    }
    // Element 0 holds no pack: a row that names none of the bot's packs requests nothing.
    if (p == 0) {
        log_.AddToLog(QStringLiteral("Error finding valid pack"));
        return;
    }
    RequestFoundPack(b, p);
}

// The caller passes the index of a real bot: b is not tested for 0 here.
void Requests::RequestPackNumber(int b, int number) {
    BotEntry& bot = tables_.BotTable[b];
    // The bound is tested before the element is read. An OfferRow of 0 means the pack has no row
    // to go through.
    if (number <= bot.PacksUpperBound() && bot.Packs[number].OfferRow != 0) {
        RequestPack(bot.Packs[number].OfferRow, bot.Nick);
        return;
    }
    if (!bot.Present) {
        log_.AddToLog(bot.Nick + QStringLiteral(" is not online."));
        return;
    }
    // With an upper bound of 10 and number 25, the list must grow before Edit(25) can reach its
    // entry.
    if (bot.PacksUpperBound() < number) {
        bot.Packs.GrowTo(number);
    }
    PackEntry& pack = bot.Packs.Edit(number);
    // Only an entry without a description is filled in, so a known name is kept; number 25 becomes
    // "#25".
    if (pack.Description.isEmpty()) {
        pack.Number = static_cast<std::int16_t>(number);
        pack.Description = QLatin1Char('#') + QString::number(number);
    }
    RequestFoundPack(b, number);
}

void Requests::RequestFoundPack(int b, int p) {
    BotEntry& bot = tables_.BotTable[b];
    if (!debug_.RequestedBotsList.Contains(bot.Nick, Qt::CaseInsensitive)) {
        debug_.RequestedBotsList.Append(bot.Nick);
    }
    bot.Requested = true;
    if (FindQueuedPack(bot) == 0) {
        RequestAtOnce(b, p);
        return;
    }
    PackEntry& pack = bot.Packs.Edit(p);
    if (settings_.autorequest == 0) {
        log_.AddToLog(QStringLiteral("Ignoring. Already requested a pack from ") + bot.Nick);
        return;
    }
    // A request already under way is not queued a second time; only its row is refreshed.
    if (pack.Request.Queued) {
        log_.AddToLog(QStringLiteral("Ignoring. Already requested ") + pack.Description);
        queueTable_.UpdateQueueRow(b, p);
        return;
    }
    QueueLocally(b, p);
}

// Sends and logs only: no row is added and no move applied, so the request's state is left to the
// caller.
void Requests::AskAgain(int b, int p) {
    const BotEntry& bot = tables_.BotTable[b];
    const PackEntry& pack = bot.Packs[p];
    commands_.SendServerCommand(RequestLine(bot, pack.Number));
    log_.AddToLog(QStringLiteral("Requesting again ") + pack.Description);
}

void Requests::RequestAtOnce(int b, int p) {
    const BotEntry& bot = tables_.BotTable[b];
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    commands_.SendServerCommand(RequestLine(bot, pack.Number));
    log_.AddToLog(QStringLiteral("Requesting ") + pack.Description);
    queueTable_.AddQueueRow(pack);
    queueTable_.Apply(b, p, RequestMoves::Sent(bot.FreeSlots));
}

void Requests::QueueLocally(int b, int p) {
    const BotEntry& bot = tables_.BotTable[b];
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    queueTable_.AddQueueRow(pack);
    // The entry may be one from an earlier request of the same pack, so its fields are set afresh
    // below.
    QueueEntry& entry = queueTable_.Entry(queueTable_.FindOrAddQueueEntry(bot.Nick, pack.Number));
    entry.BotNick = bot.Nick;
    entry.PackNumber = pack.Number;
    entry.LocallyQueued = true;
    entry.QueueFullRetry = false;
    entry.InUse = true;
    log_.AddToLog(QStringLiteral("Locally queuing ") + pack.Description);
    queueTable_.Apply(b, p, RequestMoves::QueuedLocally());
}
