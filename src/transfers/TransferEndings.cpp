#include "transfers/TransferEndings.h"

#include "offers/GridColumns.h"
#include "offers/Tables.h"
#include "platform/SoundPlayer.h"
#include "queues/QueueTable.h"
#include "session/AppLog.h"
#include "session/General.h"
#include "transfers/OwnRequest.h"
#include "transfers/TransferTable.h"

TransferEndings::TransferEndings(AppLog& log, const General& general, OfferTables& tables,
                                 QueueTable& queueTable, TransferTable& transfers,
                                 SoundPlayer& sounds)
    : log_(log),
      general_(general),
      tables_(tables),
      queueTable_(queueTable),
      transfers_(transfers),
      sounds_(sounds) {}

void TransferEndings::PlaySound(const QString& fileName) {
    if (general_.Settings.sounds == 1) {
        sounds_.PlaySoundFile(SoundFilePath(general_.DataFolder, fileName));
    }
}

// What every ending does to the slot itself: nothing of it keeps running.
void TransferEndings::EndSlot(int i) {
    Transfer& transfer = transfers_.Slot(i);
    transfer.CloseConnection();
    transfer.View.Hide();
    transfer.Slot.InUse = false;
    transfer.StopWindowTimers();
    // A resume that was waiting has no transfer left to act on.
    transfer.StopAutoResume();
    transfer.CloseFile();
}

void TransferEndings::FinishTransfer(int i) {
    Transfer& transfer = transfers_.Slot(i);
    TransferSlot& slot = transfer.Slot;
    transfer.CloseConnection();
    if (general_.Settings.trackqueues == 1) {
        const auto [b, p] = FindOwnQueuedPack(tables_, slot);
        if (p != 0) {
            PackEntry& pack = tables_.BotTable[b].Packs[static_cast<size_t>(p)];
            pack.QueueStatus = QueueStatuses::TransferCompleted;
            pack.Queued = false;
            queueTable_.UpdateQueueRow(b, p);
        }
    }
    EndSlot(i);
    log_.AddToLog(QStringLiteral("Successfully downloaded ") + slot.FileName +
                  QStringLiteral(" at ") + QString::number(slot.CPS) + QStringLiteral(" CPS"));
    PlaySound(QStringLiteral("finish.wav"));
    transfer.ResetCounters();
    transfer.ResetLabels();
}

void TransferEndings::HandleTimeout(int i) {
    Transfer& transfer = transfers_.Slot(i);
    const TransferSlot& slot = transfer.Slot;
    EndSlot(i);
    log_.AddToLog(QStringLiteral("Timeout receiving ") + slot.FileName + QStringLiteral(" from ") +
                  slot.Nick);
    PlaySound(QStringLiteral("error.wav"));
    const auto [b, p] = FindOwnQueuedPack(tables_, slot);
    if (p != 0) {
        BotEntry& bot = tables_.BotTable[b];
        PackEntry& pack = bot.Packs[static_cast<size_t>(p)];
        pack.QueueStatus = QueueStatuses::NonStarter;
        pack.QueuedFor = QueueStatuses::NonStarter;
        pack.Remaining = QueueStatuses::NonStarter;
        // Written whatever the tracking setting, into a row of the pack's own.
        queueTable_.WriteQueueStatusCells(pack);
        queueTable_.ReleaseQueueEntry(bot.Nick, p);
    }
    transfer.ResetCounters();
    transfer.ResetLabels();
}

void TransferEndings::HandleBroken(int) {
    emit MainWindowWanted();
    PlaySound(QStringLiteral("error.wav"));
}

void TransferEndings::HandleWriteFailure(int i, const QString& reason) {
    Transfer& transfer = transfers_.Slot(i);
    log_.AddToLog(QStringLiteral("Error writing ") + transfer.Slot.FileName + QStringLiteral(": ") +
                  reason);
    EndSlot(i);
    transfer.ResetCounters();
    transfer.ResetLabels();
}
