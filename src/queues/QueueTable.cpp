/*
 * Keeps a pack's request record, its queues-grid row and the automatic requester's slot list in
 * step. Apply is the central path: it copies the fields a move gives, writes the row, frees the
 * slot and then emits RequestMoved. Rows are handed out on first need from NextQueueRow, and a
 * QueueRow of 0 means the pack has none yet.
 */
#include "queues/QueueTable.h"

#include <QColor>

#include "offers/Tables.h"
#include "platform/Grid.h"
#include "queues/QueueColumns.h"
#include "queues/RequestMoves.h"
#include "queues/RequestStates.h"
#include "session/General.h"
#include "session/GridColumns.h"

int FindQueuedPack(const BotEntry& bot) {
    if (!bot.Responded) {
        return 0;
    }
    int found = 0;
    // Packs count from 1, which leaves 0 free to mean none. The scan runs to the end, so with
    // packs 2 and 5 both queued the result is 5.
    for (int p = 1; p <= bot.PacksUpperBound(); ++p) {
        if (bot.Packs[p].Request.Queued) {
            found = p;
        }
    }
    return found;
}

bool PackRequestUnderWay(const RequestState& request) {
    // Queued alone is not enough: a request can wait in the local queue with the flag unset, so
    // the status is tested as well.
    return request.Queued || request.QueueStatus == QueueStatuses::LocallyQueued ||
           request.QueueStatus == QueueStatuses::QueuedOnBot ||
           request.QueueStatus == QueueStatuses::AutoResuming;
}

bool RequestUnderWay(const BotEntry& bot) {
    for (int p = 1; p <= bot.PacksUpperBound(); ++p) {
        if (PackRequestUnderWay(bot.Packs[p].Request)) {
            return true;
        }
    }
    return false;
}

QueueTable::QueueTable(const Settings& settings, OfferTables& tables, Grid& msgQueues)
    : settings_(settings), tables_(tables), msgQueues_(msgQueues) {
    ResetAtStartUp();
}

void QueueTable::ResetAtStartUp() {
    AutoRequestCursor = 0;
    // One free slot has to remain, because the cursor at 0 must point at a real element.
    entries_.assign(1, QueueEntry{});
    NewConnection();
}

void QueueTable::ReleaseQueueEntry(const QString& nick, int number) {
    for (QueueEntry& entry : entries_) {
        if (entry.BotNick == nick && entry.PackNumber == number) {
            // Only the flag is cleared. The nick and pack number stay, so FindOrAddQueueEntry can
            // still match this slot later.
            entry.InUse = false;
        }
    }
}

// A match wins even when its slot is free, and the whole table is searched before a free slot is
// taken; otherwise one pack could end up in two slots. With no match and slots 0 and 2 free, the
// result is 2.
int QueueTable::FindOrAddQueueEntry(const QString& nick, int number) {
    int lastFree = -1;
    for (int i = 0; i <= UpperBound(); ++i) {
        const QueueEntry& entry = Entry(i);
        if (entry.BotNick.compare(nick, Qt::CaseInsensitive) == 0 && entry.PackNumber == number) {
            return i;
        }
        if (!entry.InUse) {
            lastFree = i;
        }
    }
    if (lastFree >= 0) {
        return lastFree;
    }
    // Growing the vector can move its elements, so a reference taken from Entry before this call
    // may no longer be valid.
    entries_.emplace_back();
    return UpperBound();
}

namespace {

// An absent value leaves the field as it was, while a present but empty string overwrites it.
template <typename T>
void SetIfGiven(T& field, const std::optional<T>& value) {
    if (value) {
        field = *value;
    }
}

}  // namespace

void QueueTable::Apply(int b, int p, const RequestMove& move) {
    BotEntry& bot = tables_.BotTable[b];
    PackEntry& pack = bot.Packs.Edit(p);
    RequestState& state = pack.Request;
    SetIfGiven(state.Queued, move.Queued);
    SetIfGiven(state.QueueStatus, move.QueueStatus);
    SetIfGiven(state.QueuedFor, move.QueuedFor);
    SetIfGiven(state.Remaining, move.Remaining);
    SetIfGiven(state.QueuePlace, move.QueuePlace);
    SetIfGiven(state.QueueLength, move.QueueLength);
    // The row is written after the fields because its cells are read back from the pack's record.
    switch (move.Row) {
        case RequestMove::RowWrite::WholeRow:
            UpdateQueueRow(b, p);
            break;
        case RequestMove::RowWrite::StatusCells:
            WriteQueueStatusCells(pack);
            break;
        case RequestMove::RowWrite::Nothing:
            break;
    }
    if (move.FreesSlot) {
        ReleaseQueueEntry(bot.Nick, p);
    }
    // Emitted last, so that receivers find the fields, the row and the slot already settled.
    emit RequestMoved(b, p);
}

void QueueTable::NewConnection() {
    WriteHeader(msgQueues_, kQueueHeaders);
    NextQueueRow = 1;
}

void QueueTable::AddQueueRow(PackEntry& pack) {
    // Starting from NextQueueRow 1, the grid is set to 2 rows, the header and row 1; the counter
    // becomes 2 and the pack gets row 1.
    msgQueues_.SetRows(NextQueueRow + 1);
    NextQueueRow += 1;
    pack.QueueRow = msgQueues_.Rows() - 1;
}

void QueueTable::UpdateQueueRow(int b, int p) {
    if (settings_.trackqueues == 0) {
        return;
    }
    const BotEntry& bot = tables_.BotTable[b];
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    if (pack.QueueRow == 0) {
        AddQueueRow(pack);
    }
    const int row = pack.QueueRow;
    // A request asked for anew no longer shows the colour of a damaged file.
    msgQueues_.SetCellForeColor(row, QueueColumn::Status, QColor());
    msgQueues_.WriteCell(row, QueueColumn::Name, bot.Nick);
    msgQueues_.WriteCell(row, QueueColumn::Size, pack.Size);
    msgQueues_.WriteCell(row, QueueColumn::Description, pack.Description);
    msgQueues_.WriteCell(row, QueueColumn::Status, pack.Request.QueueStatus);
    msgQueues_.WriteCell(row, QueueColumn::QueuedFor, pack.Request.QueuedFor);
    msgQueues_.WriteCell(row, QueueColumn::Remaining, pack.Request.Remaining);
    msgQueues_.WriteCell(row, QueueColumn::QueuePlace, QString::number(pack.Request.QueuePlace));
    msgQueues_.WriteCell(row, QueueColumn::QueueLength, QString::number(pack.Request.QueueLength));
}

void QueueTable::WriteQueueStatusCells(PackEntry& pack) {
    if (pack.QueueRow == 0) {
        AddQueueRow(pack);
    }
    // Queue Place and Queue Length are left showing what they did before.
    msgQueues_.WriteCell(pack.QueueRow, QueueColumn::Status, pack.Request.QueueStatus);
    msgQueues_.WriteCell(pack.QueueRow, QueueColumn::QueuedFor, pack.Request.QueuedFor);
    msgQueues_.WriteCell(pack.QueueRow, QueueColumn::Remaining, pack.Request.Remaining);
}

void QueueTable::MarkStatusCellRed(int row) {
    if (row >= 1 && row < msgQueues_.Rows()) {
        msgQueues_.SetCellForeColor(row, QueueColumn::Status, QColor(255, 0, 0));
    }
}

bool QueueTable::RowShows(int row, const QString& botNick, const QString& description) const {
    // The bounds are tested first, so no cell is read for the header or for a row beyond the grid.
    return row >= 1 && row < msgQueues_.Rows() &&
           msgQueues_.CellText(row, QueueColumn::Name).compare(botNick, Qt::CaseInsensitive) == 0 &&
           msgQueues_.CellText(row, QueueColumn::Description) == description;
}

void QueueTable::WriteStatusCell(int row, const QString& status) {
    // Row 0 is the header: a request without a row has nothing to mark.
    if (row < 1 || row >= msgQueues_.Rows()) {
        return;
    }
    msgQueues_.WriteCell(row, QueueColumn::Status, status);
}
