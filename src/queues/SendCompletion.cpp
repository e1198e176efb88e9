/*
 * Decides whether a report of a finished file may complete its request, and recognises a request
 * so completed.
 */
#include "queues/SendCompletion.h"

#include "offers/Tables.h"
#include "queues/QueueTable.h"
#include "queues/RequestMoves.h"

void CompleteSend(QueueTable& queueTable, const OfferTables& tables, int b, int p, SendEnd by) {
    if (p == 0) {
        return;
    }
    const RequestState& request = tables.BotTable[b].Packs[p].Request;
    const bool sending =
        by == SendEnd::OwnTransfer || request.QueueStatus == QueueStatuses::ReceivingFile;
    // Completed clears Queued, so a second report stops here and the move is not applied twice.
    if (!request.Queued || !sending) {
        return;
    }
    queueTable.Apply(b, p, RequestMoves::Completed());
}

bool CompletedByTheBot(const RequestState& request) {
    return !request.Queued && request.QueueStatus == QueueStatuses::TransferCompleted;
}
