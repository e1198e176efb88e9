#include "transfers/TransferChecks.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>

#include "offers/Tables.h"
#include "platform/Clock.h"
#include "platform/FileChecksums.h"
#include "queues/QueueTable.h"
#include "queues/RequestMoves.h"
#include "queues/RequestStates.h"
#include "session/AppLog.h"
#include "transfers/TransferTable.h"

struct TransferChecks::Pending {
    TransferRecord done;
    // The bot's MD5 to compare; empty when none is known.
    QString botMd5;
    std::unique_ptr<FileChecksumJob> job;
    // Called when the file proves whole; empty for a check after the client's own end.
    std::function<void()> whole;
};

std::optional<QString> CompletionMd5(const QString& notice) {
    // The \b after the 32 digits turns down a longer run instead of cutting it short.
    static const QRegularExpression md5(
        QStringLiteral("Transfer Completed \\(.*md5sum: ([0-9A-Fa-f]{32})\\b"));
    const QRegularExpressionMatch found = md5.match(notice);
    return found.hasMatch() ? std::optional<QString>(found.captured(1).toLower()) : std::nullopt;
}

std::optional<qint64> CompletionKib(const QString& notice) {
    static const QRegularExpression kib(
        QStringLiteral("Transfer Completed \\(([0-9]{1,15}) [kK]B,"));
    const QRegularExpressionMatch found = kib.match(notice);
    return found.hasMatch() ? std::optional<qint64>(found.captured(1).toLongLong()) : std::nullopt;
}

namespace {

// The notice's size, where it gives one, is that of this connection's bytes: a notice that comes
// late for a small file must not be taken for the large one ending now.
bool Reports(const QString& nick, std::optional<qint64> kib, const TransferRecord& r) {
    constexpr qint64 kKib = 1024;
    return r.Nick.compare(nick, Qt::CaseInsensitive) == 0 &&
           (!kib || std::abs(r.ConnectionBytes - *kib * kKib) < kKib);
}

}  // namespace

std::optional<QString> NameCrc32(const QString& name) {
    static const QRegularExpression tag(QStringLiteral("\\[([0-9A-Fa-f]{8})\\]"));
    std::optional<QString> last;
    // Each match overwrites the one before, so "[11111111] x [DEADBEEF]" yields "deadbeef".
    for (const QRegularExpressionMatch& found : tag.globalMatch(name)) {
        last = found.captured(1).toLower();
    }
    return last;
}

TransferChecks::TransferChecks(AppLog& log, OfferTables& tables, QueueTable& queueTable,
                               TransferTable& transfers, const Clock& clock, BackgroundPools& pools)
    : log_(log),
      tables_(tables),
      queueTable_(queueTable),
      transfers_(transfers),
      clock_(clock),
      pools_(pools) {}

// Defined here, where Pending is complete: the unique_ptrs in pending_ cannot delete a type the
// header only declares.
TransferChecks::~TransferChecks() = default;

bool TransferChecks::Checking(quint64 serial) const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [serial](const auto& p) { return p->done.Serial == serial; });
}

std::vector<FileChecksumJob*> TransferChecks::Jobs() const {
    std::vector<FileChecksumJob*> jobs;
    for (const auto& pending : pending_) {
        jobs.push_back(pending->job.get());
    }
    return jobs;
}

void TransferChecks::HandleBotNotice(int botIndex, const QString& text) {
    if (!text.contains(QLatin1String("Transfer Completed"))) {
        return;
    }
    const std::optional<QString> md5 = CompletionMd5(text);
    const QString& nick = tables_.BotTable[botIndex].Nick;
    const std::optional<qint64> kib = CompletionKib(text);
    CompletionNotice notice{.Nick = nick, .Serial = 0, .CheckFollows = md5.has_value()};
    // A bot reports its sends in the order they ended: first the files the client has already
    // ended, oldest first, then those still being flushed.
    const qint64 now = clock_.MonotonicMs();
    std::erase_if(awaiting_, [now](const Awaiting& a) { return now - a.endedMs > kLateNoticeMs; });
    const auto found = std::find_if(awaiting_.begin(), awaiting_.end(),
                                    [&](const Awaiting& a) { return Reports(nick, kib, a.done); });
    if (found != awaiting_.end()) {
        const TransferRecord done = found->done;
        awaiting_.erase(found);
        notice.Serial = done.Serial;
        emit CompletionNoticed(notice);
        if (md5) {
            Start(done, *md5, false, {});
        }
        return;
    }
    // Noted without a sum too: the bot's next notice is another file's.
    const Transfer* ending = EndingTransfer(nick, kib);
    if (ending) {
        NoteSum(ending->Record().Serial, md5.value_or(QString()));
    }
    notice.Serial = ending ? ending->Record().Serial : 0;
    notice.CheckFollows = notice.CheckFollows && ending;
    emit CompletionNoticed(notice);
}

// Kept here until the transfer's file is whole; a transfer that fails meanwhile leaves its sum to
// be dropped with the oldest.
void TransferChecks::NoteSum(quint64 serial, const QString& md5) {
    noted_.push_back({serial, md5});
    if (static_cast<int>(noted_.size()) > kMostAwaiting) {
        noted_.erase(noted_.begin());
    }
}

std::vector<TransferChecks::NotedSum>::const_iterator TransferChecks::FindNoted(
    quint64 serial) const {
    return std::find_if(noted_.begin(), noted_.end(),
                        [serial](const NotedSum& n) { return n.serial == serial; });
}

bool TransferChecks::Noted(quint64 serial) const {
    return FindNoted(serial) != noted_.end();
}

std::optional<QString> TransferChecks::TakeNotedSum(quint64 serial) {
    const auto found = FindNoted(serial);
    if (found == noted_.end()) {
        return std::nullopt;
    }
    const QString md5 = found->md5;
    noted_.erase(found);
    return md5;
}

// A notice that comes while the file is still being flushed is kept for its check; once the
// check has begun, the notice is a late one.
Transfer* TransferChecks::EndingTransfer(const QString& nick, std::optional<qint64> kib) {
    Transfer* ended = nullptr;
    for (Transfer& transfer : transfers_.Transfers()) {
        const TransferRecord& r = transfer.Record();
        const bool ending = transfer.Phase() == TransferPhase::Flushing;
        if (ending && Reports(nick, kib, r) && !Noted(r.Serial) &&
            (!ended || r.CompleteMs < ended->Record().CompleteMs)) {
            ended = &transfer;
        }
    }
    return ended;
}

void TransferChecks::Check(const TransferRecord& done, std::function<void()> whole) {
    const std::optional<QString> noted = TakeNotedSum(done.Serial);
    const QString md5 = noted.value_or(QString());
    const bool crc32 = NameCrc32(done.OfferedName).has_value();
    // The bot's notice usually comes after the file is whole, even while its name is checked:
    // it is checked when it comes.
    if (!noted) {
        AwaitLateNotice(done);
    }
    if (md5.isEmpty() && !crc32) {
        whole();
        return;
    }
    Start(done, md5, crc32, std::move(whole));
}

void TransferChecks::AwaitLateNotice(const TransferRecord& done) {
    awaiting_.push_back({done, clock_.MonotonicMs()});
    // A seventeenth entry pushes out the oldest, at the front.
    if (static_cast<int>(awaiting_.size()) > kMostAwaiting) {
        awaiting_.erase(awaiting_.begin());
    }
}

// A file found corrupt is checked once: a notice after that changes nothing.
void TransferChecks::ForgetAwaiting(quint64 serial) {
    std::erase_if(awaiting_, [serial](const Awaiting& a) { return a.done.Serial == serial; });
}

void TransferChecks::Start(const TransferRecord& done, const QString& botMd5, bool crc32,
                           std::function<void()> whole) {
    auto pending = std::make_unique<Pending>();
    pending->done = done;
    pending->botMd5 = botMd5;
    pending->whole = std::move(whole);
    pending->job =
        std::make_unique<FileChecksumJob>(done.LocalPath, !botMd5.isEmpty(), crc32, pools_);
    FileChecksumJob* job = pending->job.get();
    connect(job, &FileChecksumJob::Finished, this,
            [this, job](const FileChecksums& sums) { Finished(job, sums); });
    pending_.push_back(std::move(pending));
    job->Start();
}

void TransferChecks::Finished(FileChecksumJob* job, const FileChecksums& sums) {
    const auto found = std::find_if(pending_.begin(), pending_.end(),
                                    [job](const auto& p) { return p->job.get() == job; });
    if (found == pending_.end()) {
        return;
    }
    const std::unique_ptr<Pending> pending = std::move(*found);
    pending_.erase(found);
    // The job is inside its own signal: it goes once that is over.
    pending->job.release()->deleteLater();
    const TransferRecord& done = pending->done;
    // A file that cannot be read back is not called done.
    if (!sums.Error.isEmpty()) {
        ForgetAwaiting(done.Serial);
        Tell({.What = FileVerdict::Kind::Unreadable,
              .Record = done,
              .Sum = {},
              .Expected = {},
              .Received = {},
              .Error = sums.Error});
        return;
    }
    bool good = true;
    if (!sums.Md5.isEmpty()) {
        good = Compare(done, QStringLiteral("MD5"), pending->botMd5, sums.Md5,
                       QueueStatuses::CorruptMd5);
    }
    if (!sums.Crc32.isEmpty()) {
        good =
            Compare(done, QStringLiteral("CRC32"), NameCrc32(done.OfferedName).value_or(QString()),
                    sums.Crc32, QueueStatuses::CorruptCrc32) &&
            good;
    }
    if (!good) {
        ForgetAwaiting(done.Serial);
        return;
    }
    if (pending->whole) {
        pending->whole();
    }
}

bool TransferChecks::Compare(const TransferRecord& done, const QString& kind,
                             const QString& expected, const QString& received,
                             const QString& corrupt) {
    const bool good = expected == received;
    Tell({.What = good ? FileVerdict::Kind::Verified : FileVerdict::Kind::Mismatch,
          .Record = done,
          .Sum = kind,
          .Expected = expected,
          .Received = received,
          .Error = {}});
    if (!good) {
        MarkCorrupt(done, corrupt);
    }
    return good;
}

void TransferChecks::Tell(const FileVerdict& verdict) {
    log_.AddToLog(VerdictText(verdict));
    emit FileChecked(verdict);
}

// The request's row, found by its pack as the transfer knew it, or the row it had while that
// still shows the same request.
void TransferChecks::MarkCorrupt(const TransferRecord& done, const QString& status) {
    const int b = FindBot(tables_.BotTable, done.Nick);
    int row = 0;
    if (b != 0 && done.PackIndex > 0 && done.PackIndex <= tables_.BotTable[b].PacksUpperBound() &&
        tables_.BotTable[b].Packs[done.PackIndex].Description == done.PackName) {
        queueTable_.Apply(b, done.PackIndex, RequestMoves::FileChecked(status));
        row = tables_.BotTable[b].Packs[done.PackIndex].QueueRow;
    } else if (queueTable_.RowShows(done.QueueRow, done.Nick, done.PackName)) {
        queueTable_.WriteStatusCell(done.QueueRow, status);
        row = done.QueueRow;
    }
    queueTable_.MarkStatusCellRed(row);
}
