#pragma once

#include <QString>

class AppLog;
class CommandRoads;
struct DebugViews;
struct GridViews;
class QueueTable;
struct OfferTables;
struct Settings;

// Requesting a pack: a double-click on an offer sends the request at once, or queues it in the
// client while the bot has another request under way.
class Requests {
public:
    Requests(AppLog& log, CommandRoads& commands, const Settings& settings, OfferTables& tables,
             DebugViews& debug, GridViews& grids, QueueTable& queueTable);

    // The offers grid's double-click: the row and the bot's nick in its first column.
    void OffersDblClick(int row);
    void RequestPack(int row, const QString& nick);
    // A pack named by a link rather than by a row: a listed pack is requested through its row,
    // as a double-click does; one the bot has not listed gets an entry of its own, named by its
    // number until the bot names it, and is requested the same way.
    void RequestPackNumber(int b, int number);
    // The request of pack p, under way and unanswered, goes to the bot once more.
    void AskAgain(int b, int p);

private:
    void RequestFoundPack(int b, int p);
    void RequestAtOnce(int b, int p);
    void QueueLocally(int b, int p);

    AppLog& log_;
    CommandRoads& commands_;
    const Settings& settings_;
    OfferTables& tables_;
    DebugViews& debug_;
    GridViews& grids_;
    QueueTable& queueTable_;
};
