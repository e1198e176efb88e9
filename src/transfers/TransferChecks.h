#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "transfers/TransferOutcomes.h"
#include "transfers/TransferRecord.h"

class AppLog;
class BackgroundPools;
class Clock;
class FileChecksumJob;
class QueueTable;
class Transfer;
class TransferTable;
struct FileChecksums;
struct OfferTables;

// The bot's MD5 in its completion notice ("** Transfer Completed (..., md5sum: <32 hex>)"),
// lower case; none when the notice is another or names none.
std::optional<QString> CompletionMd5(const QString& notice);
// The size a completion notice gives for what it sent over that connection ("(20480 KB, ...",
// whole KiB rounded down); none when the notice is another or gives it otherwise.
std::optional<qint64> CompletionKib(const QString& notice);
// The CRC-32 a name carries in brackets ("[1A2B3C4D]", the last such), lower case; none when
// it carries none.
std::optional<QString> NameCrc32(const QString& name);

// A bot's completion notice as read: the file of ours it reports (serial 0 when none fits), and
// whether a check of that file against the notice's sum follows (its verdict then comes).
struct CompletionNotice {
    QString Nick;
    quint64 Serial = 0;
    bool CheckFollows = false;
};

// Checks a received file against the sums the bot and the name give: the bot's MD5, which its
// completion notice brings about a second after the last acknowledgement (or later), and a
// CRC-32 in the name. The file is hashed from the disk beside the event loop, so the window never
// waits for it; a file that cannot be read back is not called done. A match is logged ("MD5
// verified: NAME"); a mismatch logs both sums and marks the request's row "Corrupt (...)" in red,
// and the file is kept.
class TransferChecks : public QObject {
    Q_OBJECT
public:
    TransferChecks(AppLog& log, OfferTables& tables, QueueTable& queueTable,
                   TransferTable& transfers, const Clock& clock, BackgroundPools& pools);
    ~TransferChecks() override;

    // How long a finished file waits for a notice that comes after the client's own end.
    static constexpr qint64 kLateNoticeMs = 120000;
    static constexpr int kMostAwaiting = 16;

    // A notice of a known bot: a completion goes to the transfer it ends, the one of that bot
    // that ended first among those of the size it gives; its MD5, where it gives one, is kept for
    // that file's check.
    void HandleBotNotice(int botIndex, const QString& text);
    // The transfer's file is whole on the disk: checks it against the sums known now, then calls
    // whole unless a sum differs.
    void Check(const TransferRecord& done, std::function<void()> whole);

    // Whether a check of the transfer's file is under way.
    bool Checking(quint64 serial) const;

    // The hashing under way, for tests to step.
    std::vector<FileChecksumJob*> Jobs() const;

signals:
    // A sum was compared, or the file could not be read back; the log has said so.
    void FileChecked(const FileVerdict& verdict);
    // A bot's completion notice was read.
    void CompletionNoticed(const CompletionNotice& notice);

private:
    struct Pending;
    struct Awaiting {
        TransferRecord done;
        qint64 endedMs = 0;
    };
    struct NotedSum {
        quint64 serial = 0;
        QString md5;
    };
    void Start(const TransferRecord& done, const QString& botMd5, bool crc32,
               std::function<void()> whole);
    void NoteSum(quint64 serial, const QString& md5);
    std::vector<NotedSum>::const_iterator FindNoted(quint64 serial) const;
    bool Noted(quint64 serial) const;
    std::optional<QString> TakeNotedSum(quint64 serial);
    void Finished(FileChecksumJob* job, const FileChecksums& sums);
    bool Compare(const TransferRecord& done, const QString& kind, const QString& expected,
                 const QString& received, const QString& corrupt);
    void Tell(const FileVerdict& verdict);
    void MarkCorrupt(const TransferRecord& done, const QString& status);
    void AwaitLateNotice(const TransferRecord& done);
    void ForgetAwaiting(quint64 serial);
    Transfer* EndingTransfer(const QString& nick, std::optional<qint64> kib);

    AppLog& log_;
    OfferTables& tables_;
    QueueTable& queueTable_;
    TransferTable& transfers_;
    const Clock& clock_;
    BackgroundPools& pools_;
    std::vector<std::unique_ptr<Pending>> pending_;
    std::vector<Awaiting> awaiting_;
    // The bots' sums (empty where a notice gave none) of files still being flushed, by serial.
    std::vector<NotedSum> noted_;
};
