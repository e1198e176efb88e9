#pragma once

#include <QString>

class AppLog;
class CommandRoads;
class Grid;
class QueueTable;
struct OfferTables;

// Withdrawing a request with a double-click on its queues-grid row: the bot is asked to remove a
// request it holds; a request only the client holds is cancelled on the spot.
class Removals {
public:
    Removals(AppLog& log, CommandRoads& commands, OfferTables& tables, QueueTable& queueTable,
             Grid& msgQueues);

    // The queues grid's double-click: the row and the bot's nick in its first column.
    void QueuesDblClick(int row);
    void RemoveRequest(int row, const QString& nick);

private:
    AppLog& log_;
    CommandRoads& commands_;
    OfferTables& tables_;
    QueueTable& queueTable_;
    Grid& msgQueues_;
};
