#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "transfers/TransferOutcomes.h"
#include "transfers/TransferRecord.h"

class AppLog;
class DownloadRecord;
class QueueTable;
class SoundPlayer;
class Transfer;
class TransferChecks;
struct General;
struct OfferTables;

// How a transfer ends on its own: completed, timed out without data, broken after data for its
// while, or
// failed (its file could not be written, the bot sent what it had not offered, a resume did not
// hold). Each ending tells the queues grid and the log, and the transfer releases what it held.
class TransferEndings : public QObject {
    Q_OBJECT
public:
    TransferEndings(AppLog& log, const General& general, OfferTables& tables,
                    QueueTable& queueTable, SoundPlayer& sounds, DownloadRecord& downloads,
                    TransferChecks& checks);

    // The finishing steps of a completed file, as soon as it is flushed to the disk and as long
    // as offered: the record calls it finished, the bot's request ends (so that the next one may
    // go) and the file is checked.
    void FinishTransfer(Transfer& transfer);
    // The completed transfer's window has waited out its last seconds: it ends, and once its
    // file has passed its checks "Successfully downloaded" is logged.
    void EndCompleted(Transfer& transfer);
    // The time-out found no data over the connection: a non-starter.
    void HandleTimeout(Transfer& transfer);
    // The transfer stayed broken for its while: it ends unless the automatic resume still waits
    // for the bot, its partial kept either way.
    void HandleGaveUp(Transfer& transfer);
    // The transfer cannot go on; its partial stays, as the record has it, for a later resume.
    void HandleFailure(Transfer& transfer, const QString& logLine);

signals:
    // The transfer arrived whole (once its file passed the checks known then), failed or timed
    // out.
    void TransferEnded(const TransferOutcome& outcome);

private:
    // Only what the user asked for is worth a sound: an offer taken on a yes plays none.
    void PlaySound(const TransferRecord& record, const QString& fileName);
    void Arrived(const TransferRecord& done);
    // The ended transfer's reason is logged and told, and its own request marked Failed.
    void EndFailed(const TransferRecord& ended, const QString& reason);
    // Marks the transfer's own request with the status, whatever the tracking setting.
    void EndOwnRequest(const TransferRecord& record, const QString& status);

    AppLog& log_;
    const General& general_;
    OfferTables& tables_;
    QueueTable& queueTable_;
    SoundPlayer& sounds_;
    DownloadRecord& downloads_;
    TransferChecks& checks_;
    // Completed files whose success is logged once both their window's wait and their checks
    // are over.
    struct Settling {
        TransferRecord Done;
        bool Checked = false;
        bool Ended = false;
        bool Failed = false;
    };
    void OnFileChecked(const FileVerdict& verdict);
    std::vector<Settling>::iterator FindSettling(quint64 serial);
    Settling& SettlingOf(const TransferRecord& done);
    void LogSuccessWhenSettled(quint64 serial);
    static constexpr int kMostSettling = 64;
    std::vector<Settling> settling_;
};
