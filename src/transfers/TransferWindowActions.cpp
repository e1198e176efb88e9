#include "transfers/TransferWindowActions.h"

#include <QFile>
#include <QFileInfo>

#include "offers/Tables.h"
#include "platform/FileProbes.h"
#include "platform/Notifier.h"
#include "queues/QueueTable.h"
#include "session/AppLog.h"
#include "session/General.h"
#include "transfers/OwnRequest.h"
#include "transfers/TransferTable.h"

TransferWindowActions::TransferWindowActions(AppLog& log, const Settings& settings,
                                             OfferTables& tables, QueueTable& queueTable,
                                             TransferTable& transfers, Notifier& notifier)
    : log_(log),
      settings_(settings),
      tables_(tables),
      queueTable_(queueTable),
      transfers_(transfers),
      notifier_(notifier) {}

void TransferWindowActions::StopTransfer(int i) {
    Transfer& transfer = transfers_.Slot(i);
    if (settings_.trackqueues == 1) {
        const auto [b, p] = FindOwnQueuedPack(tables_, transfer.Slot);
        if (p != 0) {
            BotEntry& bot = tables_.BotTable[b];
            PackEntry& pack = bot.Packs[static_cast<size_t>(p)];
            if (pack.QueueStatus != QueueStatuses::AutoResuming) {
                pack.QueueStatus = QueueStatuses::Cancelled;
                pack.QueuedFor = QueueStatuses::Cancelled;
                pack.Remaining = QueueStatuses::Cancelled;
                pack.QueuePlace = 999;
                pack.QueueLength = 999;
                queueTable_.UpdateQueueRow(b, p);
                queueTable_.ReleaseQueueEntry(bot.Nick, p);
            }
        }
    }
    transfer.CloseConnection();
    transfer.StopWindowTimers();
    // A resume waiting on this transfer has nothing left to act on.
    transfer.StopAutoResume();
    transfer.View.Hide();
    transfer.View.SetColours(false);
    transfer.CloseFile();
    transfer.ResetCounters();
    transfer.ResetLabels();
    transfer.Slot.InUse = false;
}

void TransferWindowActions::CancelButtonClick(int i) {
    StopTransfer(i);
    const TransferSlot& slot = transfers_.Slot(i).Slot;
    const auto [b, p] = FindOwnQueuedPack(tables_, slot);
    const bool autoResuming =
        p != 0 && tables_.BotTable[b].Packs[static_cast<size_t>(p)].QueueStatus ==
                      QueueStatuses::AutoResuming;
    if (!autoResuming) {
        log_.AddToLog(QStringLiteral("Cancelled ") + slot.FileName);
    }
}

void TransferWindowActions::CancelAndDeleteButtonClick(int i) {
    notifier_.AskYesNo(QStringLiteral("This will delete the file, continue?"),
                       MessageIcon::Exclamation, QStringLiteral("Cancel and Delete"),
                       [this, i](bool yes) {
                           if (yes) {
                               CancelAndDelete(i);
                           }
                       });
}

void TransferWindowActions::CancelAndDelete(int i) {
    // The answer may come after the transfer ended another way: a free slot holds nothing to stop
    // or delete.
    if (!transfers_.Slot(i).Slot.InUse) {
        return;
    }
    StopTransfer(i);
    const QString& name = transfers_.Slot(i).Slot.FileName;
    const QString path = settings_.path + name;
    const QFileInfo file(path);
    const bool deletable = ReadFileAttributes(path) != kNoFileAttributes && !file.isDir() &&
                           file.isWritable() && !file.isSymLink();
    if (deletable && QFile::remove(path)) {
        log_.AddToLog(QStringLiteral("Cancelled and Deleted ") + name);
    } else {
        log_.AddToLog(QStringLiteral("Cancelled. Error deleting ") + name);
    }
}
