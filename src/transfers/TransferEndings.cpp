#include "transfers/TransferEndings.h"

#include <algorithm>

#include "offers/Tables.h"
#include "queues/QueueTable.h"
#include "queues/RequestMoves.h"
#include "queues/RequestStates.h"
#include "queues/SendCompletion.h"
#include "session/AppLog.h"
#include "session/EventSounds.h"
#include "session/General.h"
#include "transfers/DownloadRecord.h"
#include "transfers/OwnRequest.h"
#include "transfers/Transfer.h"
#include "transfers/TransferChecks.h"

TransferEndings::TransferEndings(AppLog& log, const General& general, OfferTables& tables,
                                 QueueTable& queueTable, SoundPlayer& sounds,
                                 DownloadRecord& downloads, TransferChecks& checks)
    : log_(log),
      general_(general),
      tables_(tables),
      queueTable_(queueTable),
      sounds_(sounds),
      downloads_(downloads),
      checks_(checks) {
    connect(&checks_, &TransferChecks::FileChecked, this, &TransferEndings::OnFileChecked);
}

void TransferEndings::PlaySound(const TransferRecord& record, const QString& fileName) {
    if (record.Unrequested) {
        return;
    }
    PlayEventSound(sounds_, general_, fileName);
}

// A file the record cannot hold as finished is not called done: unrecorded, it would not be
// protected from being resumed into. The slot stays for its window's wait.
void TransferEndings::FinishTransfer(Transfer& transfer) {
    const TransferRecord done = transfer.Record();
    // Told at once, or later on the event loop: nothing of the transfer is used then.
    downloads_.Finished(done.LocalPath, [this, done](const QString& error) {
        if (!error.isEmpty()) {
            SettlingOf(done).Failed = true;
            EndFailed(done, QStringLiteral("Error writing the record of downloads: ") + error);
            return;
        }
        Arrived(done);
    });
}

void TransferEndings::Arrived(const TransferRecord& done) {
    if (general_.Settings.trackqueues == 1) {
        const auto [b, p] = FindOwnQueuedPack(tables_, done);
        CompleteSend(queueTable_, tables_, b, p, SendEnd::OwnTransfer);
    }
    SettlingOf(done);
    checks_.Check(done, [this, done] {
        emit TransferEnded({.What = TransferOutcome::Kind::Arrived, .Record = done, .Reason = {}});
        SettlingOf(done).Checked = true;
        LogSuccessWhenSettled(done.Serial);
    });
}

void TransferEndings::EndCompleted(Transfer& transfer) {
    const TransferRecord done = transfer.Record();
    transfer.Release();
    SettlingOf(done).Ended = true;
    LogSuccessWhenSettled(done.Serial);
}

// A bot's notice may come while the window still waits: its verdict is the file's too.
void TransferEndings::OnFileChecked(const FileVerdict& verdict) {
    const quint64 serial = verdict.Record.Serial;
    if (verdict.What != FileVerdict::Kind::Verified) {
        const auto found = FindSettling(serial);
        if (found != settling_.end()) {
            found->Failed = true;
        }
    }
    LogSuccessWhenSettled(serial);
}

std::vector<TransferEndings::Settling>::iterator TransferEndings::FindSettling(quint64 serial) {
    return std::find_if(settling_.begin(), settling_.end(),
                        [serial](const Settling& s) { return s.Done.Serial == serial; });
}

TransferEndings::Settling& TransferEndings::SettlingOf(const TransferRecord& done) {
    const auto found = FindSettling(done.Serial);
    if (found != settling_.end()) {
        return *found;
    }
    // A file whose check never ends (the program ends first) is not kept for ever.
    if (static_cast<int>(settling_.size()) >= kMostSettling) {
        settling_.erase(settling_.begin());
    }
    return settling_.emplace_back(Settling{.Done = done});
}

void TransferEndings::LogSuccessWhenSettled(quint64 serial) {
    const auto found = FindSettling(serial);
    if (found == settling_.end() || !found->Ended) {
        return;
    }
    // A file that failed a check is never called a success; one whose check is still under
    // way waits for it.
    if (found->Failed) {
        settling_.erase(found);
        return;
    }
    if (!found->Checked || checks_.Checking(serial)) {
        return;
    }
    const TransferRecord done = found->Done;
    settling_.erase(found);
    log_.AddToLog(QStringLiteral("Successfully downloaded ") + done.FileName +
                  QStringLiteral(" at ") + QString::number(done.CPS) + QStringLiteral(" CPS"));
    PlaySound(done, QStringLiteral("finish.wav"));
}

void TransferEndings::HandleTimeout(Transfer& transfer) {
    const TransferRecord ended = transfer.Record();
    transfer.Release();
    const QString reason = QStringLiteral("Timeout receiving ") + ended.FileName +
                           QStringLiteral(" from ") + ended.Nick;
    log_.AddToLog(reason);
    PlaySound(ended, QStringLiteral("error.wav"));
    // Told before the request's row moves, so that a follower hears the reason first.
    emit TransferEnded(
        {.What = TransferOutcome::Kind::TimedOut, .Record = ended, .Reason = reason});
    EndOwnRequest(ended, QueueStatuses::NonStarter);
}

void TransferEndings::HandleGaveUp(Transfer& transfer) {
    if (transfer.tmrAutoResume().isActive()) {
        return;  // the slot waits for the bot, its file closed
    }
    const TransferRecord ended = transfer.Record();
    transfer.Release();
    const QString reason = ConnectionLostText(ended) + QStringLiteral(" of ") + ended.FileName +
                           QStringLiteral(" from ") + ended.Nick +
                           QStringLiteral("; the partial is kept");
    log_.AddToLog(reason);
    emit TransferEnded({.What = TransferOutcome::Kind::Failed, .Record = ended, .Reason = reason});
    EndOwnRequest(ended, QueueStatuses::ConnectionLost);
}

void TransferEndings::HandleFailure(Transfer& transfer, const QString& logLine) {
    const TransferRecord ended = transfer.Record();
    transfer.Release();
    EndFailed(ended, logLine);
}

void TransferEndings::EndFailed(const TransferRecord& ended, const QString& logLine) {
    log_.AddToLog(logLine);
    emit TransferEnded({.What = TransferOutcome::Kind::Failed, .Record = ended, .Reason = logLine});
    EndOwnRequest(ended, QueueStatuses::Failed);
}

void TransferEndings::EndOwnRequest(const TransferRecord& record, const QString& status) {
    const auto [b, p] = FindOwnEndingPack(tables_, record);
    if (p == 0) {
        return;
    }
    // Written whatever the tracking setting, into a row of the pack's own.
    queueTable_.Apply(b, p, RequestMoves::TransferEnded(status));
}
