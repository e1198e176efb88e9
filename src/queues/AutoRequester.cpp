#include "queues/AutoRequester.h"

#include "offers/Tables.h"
#include "platform/TcpSocket.h"
#include "queues/QueueTable.h"
#include "queues/RequestLines.h"
#include "queues/RequestMoves.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "session/General.h"

AutoRequester::AutoRequester(AppLog& log, CommandRoads& commands, const Settings& settings,
                             OfferTables& tables, QueueTable& queueTable,
                             const TcpSocket& serverConnection)
    : log_(log),
      commands_(commands),
      settings_(settings),
      tables_(tables),
      queueTable_(queueTable),
      serverConnection_(serverConnection) {
    tmrAutoRequest_.setInterval(1000);
    connect(&tmrAutoRequest_, &QTimer::timeout, this, &AutoRequester::tmrAutoRequestTick);
}

void AutoRequester::tmrAutoRequestTick() {
    if (tag_ != QLatin1String("0")) {
        tag_ = QString::number(tag_.toInt() - 1);
        return;
    }
    tag_ = QString::number(kTicksBetweenTurns);
    if (settings_.autorequest == 0 || serverConnection_.State() != TcpSocket::sckConnected) {
        return;
    }
    ExamineSlot(queueTable_.AutoRequestCursor);
    queueTable_.AutoRequestCursor = queueTable_.AutoRequestCursor < queueTable_.UpperBound()
                                        ? queueTable_.AutoRequestCursor + 1
                                        : 0;
}

void AutoRequester::ExamineSlot(int slot) {
    // A cursor left beyond a table that never shrinks cannot happen; be safe all the same.
    if (slot < 0 || slot > queueTable_.UpperBound()) {
        return;
    }
    const QueueEntry& entry = queueTable_.Entry(slot);
    if (!entry.InUse) {
        return;
    }
    const int b = FindBot(tables_.BotTable, entry.BotNick);
    if (b == 0) {
        return;
    }
    BotEntry& bot = tables_.BotTable[b];
    const int a = FindQueuedPack(bot);
    // The slot's own pack as the bot lists it now (after a reconnect it may not be listed yet).
    const bool listed = entry.PackNumber >= 1 && entry.PackNumber <= bot.PacksUpperBound() &&
                        bot.Packs[entry.PackNumber].Number == entry.PackNumber;
    if (entry.QueueFullRetry) {
        // The bot's current request is, as a rule, the slot's own pack.
        if (a != 0) {
            Request(b, a);
        } else if (listed) {
            // None is under way any more: the slot names its own pack, which becomes the request
            // under way again, so that the bot's answer reaches it.
            RequestOwnPack(b, entry.PackNumber);
        }
        return;
    }
    // A locally queued pack that the bot has not listed (yet) waits for a later visit.
    if (entry.LocallyQueued && a == 0 && listed) {
        RequestOwnPack(b, entry.PackNumber);
    }
}

void AutoRequester::RequestOwnPack(int b, int p) {
    queueTable_.Apply(b, p, RequestMoves::AskedAgain());
    Request(b, p);
    // A pack that never had a row of its own (the list came again after a reconnect) is shown,
    // as the request it is.
    const PackEntry& pack = tables_.BotTable[b].Packs[p];
    if (pack.QueueRow != 0) {
        return;
    }
    if (pack.Request.QueueStatus.isEmpty()) {
        queueTable_.Apply(b, p, RequestMoves::ShownAsQueuedLocally());
        return;
    }
    queueTable_.UpdateQueueRow(b, p);
}

void AutoRequester::Request(int b, int p) {
    const BotEntry& bot = tables_.BotTable[b];
    const PackEntry& pack = bot.Packs[p];
    commands_.SendServerCommand(RequestLine(bot, pack.Number));
    log_.AddToLog(QStringLiteral("Requesting ") + pack.Description);
}
