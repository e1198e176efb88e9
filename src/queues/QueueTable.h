#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

class Grid;
struct BotEntry;
struct OfferTables;
struct PackEntry;
struct RequestMove;
struct RequestState;
struct Settings;

// One slot of the automatic requester's work list.
struct QueueEntry {
    std::int16_t PackNumber = 0;
    QString BotNick;
    bool LocallyQueued = false;
    bool QueueFullRetry = false;
    bool InUse = false;
};

// The pack of the bot whose request is under way (the last one whose Queued is set), or 0;
// always 0 for a bot that has not responded.
int FindQueuedPack(const BotEntry& bot);
// The pack's request is under way: asked for, queued at the bot, waiting in the local queue, or
// being resumed.
bool PackRequestUnderWay(const RequestState& request);
// The user has a request of this bot under way: asked for, queued at the bot, waiting in the
// local queue, or being resumed. Only such a bot's offers are taken without asking.
bool RequestUnderWay(const BotEntry& bot);

// The queue table (indexed from 0; element 0 is a real slot), the automatic requester's cursor
// into it, and the queues-grid rows of requests. The table lives for the whole run: the reset on
// Connect leaves it alone.
class QueueTable : public QObject {
    Q_OBJECT
public:
    QueueTable(const Settings& settings, OfferTables& tables, Grid& msgQueues);

    // Start-up: one free slot, the cursor at 0, the grid's header.
    void ResetAtStartUp();

    // Frees the slots of that bot (nick as written) and pack.
    void ReleaseQueueEntry(const QString& nick, int number);
    // The slot to fill for that bot and pack: a matching one (nick in any case), else the last
    // free one, else a new one at the end. The caller writes every field.
    int FindOrAddQueueEntry(const QString& nick, int number);
    QueueEntry& Entry(int i) { return entries_[static_cast<size_t>(i)]; }
    const QueueEntry& Entry(int i) const { return entries_[static_cast<size_t>(i)]; }
    int UpperBound() const { return static_cast<int>(entries_.size()) - 1; }

    std::int32_t AutoRequestCursor = 0;
    // The queues-grid row the next request gets.
    std::int32_t NextQueueRow = 1;

    // A new connection: the grid keeps the rows of earlier requests and its header is written
    // again; new requests take rows from the top again.
    void NewConnection();

    // Makes the move of the pack's request: its fields, its row, its slot; then tells.
    void Apply(int b, int p, const RequestMove& move);

    // Writes the eight cells of the pack's row from the bot and pack records (nothing while
    // trackqueues is off). A pack without a row of its own gets one first, never the header.
    void UpdateQueueRow(int b, int p);
    // Gives the pack the next queues-grid row; the grid is cut back to it after a reconnect.
    void AddQueueRow(PackEntry& pack);
    // Writes a status into the Status cell of a row as it stands.
    void WriteStatusCell(int row, const QString& status);
    // Shows the Status cell of the row in red, for a file that arrived damaged.
    void MarkStatusCellRed(int row);
    // The row still shows that bot's (any case) request of the pack so described: a row kept
    // elsewhere is only written while it does.
    bool RowShows(int row, const QString& botNick, const QString& description) const;

signals:
    // The request of pack p of bot b has made a move; its state is the pack's now.
    void RequestMoved(int b, int p);

private:
    // Writes the Status, Queued For and Remaining cells of the pack's row whatever the tracking
    // setting (a pack without a row gets one), for the endings that mark them that way.
    void WriteQueueStatusCells(PackEntry& pack);

    const Settings& settings_;
    OfferTables& tables_;
    Grid& msgQueues_;
    std::vector<QueueEntry> entries_;
};
