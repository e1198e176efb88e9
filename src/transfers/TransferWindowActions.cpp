/*
 * Carries out the two cancel buttons of a transfer's window: it stops the transfer, updates the
 * queued request it answered, and may delete the file it wrote. Both buttons find the transfer
 * again by its ticket and go through Cancel, which calls StopTransfer and then tells listeners. A
 * request that is being resumed automatically keeps its state and sends no cancel signal. Deletion
 * comes last, after the transfer has been released, and works from details read beforehand.
 */
#include "transfers/TransferWindowActions.h"

#include <QFileInfo>

#include "offers/Tables.h"
#include "platform/Notifier.h"
#include "platform/OutputFile.h"
#include "queues/QueueTable.h"
#include "queues/RequestMoves.h"
#include "queues/RequestStates.h"
#include "session/AppLog.h"
#include "session/General.h"
#include "transfers/DownloadRecord.h"
#include "transfers/OwnRequest.h"
#include "transfers/TransferTable.h"

TransferWindowActions::TransferWindowActions(AppLog& log, const Settings& settings,
                                             OfferTables& tables, QueueTable& queueTable,
                                             TransferTable& transfers, Notifier& notifier,
                                             DownloadRecord& downloads)
    : log_(log),
      settings_(settings),
      tables_(tables),
      queueTable_(queueTable),
      transfers_(transfers),
      notifier_(notifier),
      downloads_(downloads) {}

void TransferWindowActions::StopTransfer(Transfer& transfer) {
    // The request's queue state is touched only when queue tracking is on; the transfer is
    // released either way.
    if (settings_.trackqueues == 1) {
        const auto [b, p] = FindOwnQueuedPack(tables_, transfer.Record());
        // A pack index of 0 means no queued pack was found for this record, so b and p must not be
        // used as indexes then.
        if (p != 0) {
            // An automatic resume stops the transfer through here as well; applying the cancel
            // move would end the very request it is about to resume.
            if (tables_.BotTable[b].Packs[p].Request.QueueStatus != QueueStatuses::AutoResuming) {
                queueTable_.Apply(b, p, RequestMoves::TransferCancelled());
            }
        }
    }
    // Comes last, because the lookup above still needs the transfer's record.
    transfer.Release();
}

void TransferWindowActions::CancelButtonClick(const TransferTicket& ticket) {
    Transfer* transfer = transfers_.Find(ticket);
    if (!transfer) {
        return;
    }
    // A finished file's window only shows it out its last seconds: cancelling ends that wait,
    // and the file stays finished.
    if (transfer->Phase() == TransferPhase::Complete) {
        transfer->FinishWaitTick();
        return;
    }
    if (Cancel(*transfer)) {
        log_.AddToLog(QStringLiteral("Cancelled ") + transfer->Record().FileName);
    }
}

bool TransferWindowActions::Cancel(Transfer& transfer) {
    // A copy, not a reference: the lookup and the signal below come after the release and need the
    // record as it was before.
    const TransferRecord record = transfer.Record();
    StopTransfer(transfer);
    // Looked up here again because StopTransfer skips its own lookup when tracking is off. An
    // AutoResuming state is still there to be seen, as StopTransfer leaves it alone.
    const auto [b, p] = FindOwnQueuedPack(tables_, record);
    const bool autoResuming =
        p != 0 && tables_.BotTable[b].Packs[p].Request.QueueStatus == QueueStatuses::AutoResuming;
    if (!autoResuming) {
        emit TransferCancelled(record);
    }
    return !autoResuming;
}

void TransferWindowActions::CancelAndDeleteButtonClick(const TransferTicket& ticket) {
    notifier_.AskYesNo(QStringLiteral("This will delete the file, continue?"),
                       MessageIcon::Exclamation, QStringLiteral("Cancel and Delete"),
                       [this, ticket](bool yes) {
                           // The lambda keeps the ticket rather than the Transfer, so the slot is
                           // looked up anew when the answer comes. This object has to outlive an
                           // open question, since the lambda also holds its pointer.
                           if (yes) {
                               CancelAndDelete(ticket);
                           }
                       });
}

// Deletes only the file this transfer created, or the partial of the record it resumed, where
// it wrote it: never a file that merely bears the offered name, nor one the user brought.
void TransferWindowActions::CancelAndDelete(const TransferTicket& ticket) {
    // The answer may come after the transfer ended another way: then there is nothing to stop
    // or delete.
    Transfer* transfer = transfers_.Find(ticket);
    if (!transfer) {
        return;
    }
    // Name, path and file identity are taken before Cancel releases the transfer, since the
    // messages and the deletion below depend on them.
    const QString name = transfer->Record().FileName;
    const QString path = transfer->Record().LocalPath;
    const FileIdentity written = transfer->WrittenFile();
    Cancel(*transfer);
    // Without a known identity there is no file that can be shown to be this transfer's, so
    // nothing is deleted.
    if (!written.Known) {
        log_.AddToLog(QStringLiteral("Cancelled ") + name);
        return;
    }
    if (transfer->ContinuesAChosenFile()) {
        log_.AddToLog(QStringLiteral("Cancelled ") + name +
                      QStringLiteral("; the file you chose to resume is kept"));
        return;
    }
    QString error;
    // A file that is not writable is left in place without trying. Otherwise the identity goes
    // along with the path, so that another file now standing under that name is not the one
    // removed.
    const bool deleted = QFileInfo(path).isWritable() && RemoveSameFile(path, written, &error);
    if (deleted) {
        // The record is dropped only once the file is gone; after a failed deletion it stays, as
        // the file does.
        downloads_.Forget(path);
        log_.AddToLog(QStringLiteral("Cancelled and Deleted ") + name);
    } else {
        log_.AddToLog(QStringLiteral("Cancelled. Error deleting ") + name);
    }
}
