#pragma once

#include <QString>

class AppLog;
class CommandRoads;
class MainViewState;
class QueueTable;
struct OfferTables;
struct Settings;

// Requesting a pack: a double-click on an offer sends the request at once, or queues it in the
// client while the bot has another request under way.
class Requests {
public:
    Requests(AppLog& log, CommandRoads& commands, const Settings& settings, OfferTables& tables,
             MainViewState& view, QueueTable& queueTable);

    // The offers grid's double-click: the row and the bot's nick in its first column.
    void OffersDblClick(int row);
    void RequestPack(int row, const QString& nick);

private:
    void RequestAtOnce(int b, int p);
    void QueueLocally(int b, int p);

    AppLog& log_;
    CommandRoads& commands_;
    const Settings& settings_;
    OfferTables& tables_;
    MainViewState& view_;
    QueueTable& queueTable_;
};
