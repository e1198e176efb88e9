#include "queues/QueueNotices.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <functional>

#include "offers/Tables.h"
#include "platform/NumberText.h"
#include "queues/QueueTable.h"
#include "queues/RequestMoves.h"
#include "queues/RequestStates.h"
#include "queues/SendCompletion.h"
#include "session/AppLog.h"
#include "session/General.h"
#include "session/LineParts.h"

namespace {

// A notice text as the table writes it. Debian's iroffer writes the texts that begin "*** "
// with one asterisk fewer; the shorter text is part of the longer, so finding it accepts both.
bool HasNotice(const QString& text, const QString& notice) {
    const QString shorter = notice.startsWith(QLatin1String("*** ")) ? notice.mid(1) : notice;
    return text.contains(shorter);
}

// The word right after the last word that is the given one (GetWord's words, blanks of a run
// trimmed off): the last, because iroffer-dinoex names the file before "in position", and a file
// name may hold the word too.
QString WordAfter(const QString& text, const QString& word) {
    QString after = kNoWord;
    for (int i = 1;; ++i) {
        const QString candidate = GetWord(text, i);
        if (candidate == kNoWord) {
            return after;
        }
        if (candidate.trimmed() == word) {
            after = GetWord(text, i + 1);
        }
    }
}

// Reads a word as a 16-bit number into the field; a number that does not fit leaves it.
// The word's leading number, when it is one that a place can hold.
std::optional<std::int16_t> NumberIn(const QString& word) {
    if (const std::optional<int> value = RoundToInt16(LeadingNumber(word))) {
        return static_cast<std::int16_t>(*value);
    }
    return std::nullopt;
}

QString WithoutLastCharacter(const QString& word) {
    return word.isEmpty() ? word : word.chopped(1);
}

// The text between the start phrase and the first of the end phrases found after it; empty
// when there is none.
std::optional<QString> Cut(const QString& text, const QString& start, const QStringList& ends) {
    const qsizetype from = text.indexOf(start);
    if (from < 0) {
        return std::nullopt;
    }
    const qsizetype begin = from + start.size();
    for (const QString& end : ends) {
        const qsizetype to = text.indexOf(end);
        if (to >= 0) {
            return to < begin ? std::nullopt : std::optional<QString>(text.mid(begin, to - begin));
        }
    }
    return std::nullopt;
}

// The bot will not send the pack asked for. A denial of its list or its info, of a chat or a
// resume, is about something else; a pack already queued is still queued, and a request from
// outside the bot's channels has a row of its own.
bool RefusesPack(const QString& text) {
    if (text.contains(QLatin1String("Invalid Pack Number"))) {
        return true;
    }
    if (!text.contains(QLatin1String("denied"), Qt::CaseInsensitive)) {
        return false;
    }
    static const QStringList otherAnswers = {
        QStringLiteral("XDCC LIST"),
        QStringLiteral("XDCC INFO"),
        QStringLiteral("DCC Chat"),
        QStringLiteral("Resume Denied"),
        QStringLiteral("You already have that item queued"),
        QStringLiteral("you must be on a known channel to request "),
    };
    return std::none_of(otherAnswers.begin(), otherAnswers.end(), [&text](const QString& other) {
        return text.contains(other, Qt::CaseInsensitive);
    });
}

// The bot's words, without the asterisks it sets before them.
QString WithoutStars(const QString& text) {
    QString words = text.trimmed();
    while (words.startsWith(QLatin1Char('*'))) {
        words.remove(0, 1);
    }
    return words.trimmed();
}

// iroffer's own form of the queue reminder: Queued 0h1m for "x.bin", in position 2 of 2. 0h17m or
// more remaining.
const QRegularExpression& QueuedForm() {
    static const QRegularExpression form(
        QStringLiteral("^Queued (\\S+) for .*, in position (\\S+) of (\\S+) (.*) or "
                       "(?:more|less) remaining"));
    return form;
}

}  // namespace

struct QueueNotices::NoticeRow {
    std::function<bool(const QString&)> found;
    void (QueueNotices::*effect)(int, int, const QString&);
    // Carried out whatever the tracking setting: a refused request that stayed under way would
    // hold the bot's every later request.
    bool evenUntracked = false;
};

const std::vector<QueueNotices::NoticeRow>& QueueNotices::NoticeTable() {
    static const std::vector<NoticeRow> rows = {
        // Added to the main queue; the real bots also say "You can only have 1 transfer at a time,
        // Added you ...",
        // and iroffer-dinoex names the pack before "in position".
        {[](const QString& t) {
             return HasNotice(t,
                              QStringLiteral(
                                  "*** All Slots Full, Added you to the main queue in position")) ||
                    (t.contains(QLatin1String("Added you to the main queue")) &&
                     t.contains(QLatin1String(" in position ")));
         },
         &QueueNotices::AddedToMainQueue},
        // The queue reminder, and the bots' "Queued 0h1m for ..., in position 2 of 2. 0h17m or more
        // remaining."
        {[](const QString& t) {
             return t.contains(QLatin1String("You have been queued for ")) ||
                    QueuedForm().match(t).hasMatch();
         },
         &QueueNotices::QueuedForATime},
        {[](const QString& t) { return HasNotice(t, QStringLiteral("*** Transfer Completed")); },
         &QueueNotices::TransferCompleted},
        // Sending you, and the bots' direct and queued sends in their own capitals.
        {[](const QString& t) {
             return t.contains(QLatin1String("Sending You")) ||
                    t.contains(QLatin1String("** Sending you pack #")) ||
                    t.contains(QLatin1String("** Sending you queued pack #"));
         },
         &QueueNotices::SendingYou},
        {[](const QString& t) {
             return t.contains(QLatin1String("You already have that item queued"));
         },
         &QueueNotices::AlreadyQueued},
        // The main queue full, and "You can only have 1 transfer at a time, Main queue of size 3 is
        // Full".
        {[](const QString& t) {
             return HasNotice(t, QStringLiteral("*** All Slots Full, Main queue of size ")) ||
                    (t.contains(QLatin1String(", Main queue of size ")) &&
                     t.contains(QLatin1String(" is Full")));
         },
         &QueueNotices::MainQueueFull},
        // The connection lost, and the bots' "Unable to transfer data" for the same loss.
        {[](const QString& t) {
             return HasNotice(t, QStringLiteral("*** Closing Connection: Connection Lost")) ||
                    t.contains(QLatin1String("** Closing Connection: Unable to transfer data"));
         },
         &QueueNotices::ConnectionLost},
        {[](const QString& t) {
             return HasNotice(
                 t, QStringLiteral("*** Closing Connection: Under Min Speed Requirement"));
         },
         &QueueNotices::UnderMinSpeed},
        // The denial for too many queued items, also after "You can only have 1 transfer at a time,
        // ".
        {[](const QString& t) {
             return (HasNotice(t,
                               QStringLiteral("*** All Slots Full, Denied, You already have ")) ||
                     t.contains(QLatin1String(", Denied, You already have "))) &&
                    t.contains(QLatin1String(" items queued, Try Again Later"));
         },
         nullptr},
        {[](const QString& t) {
             return HasNotice(t, QStringLiteral("*** Closing Connection: DCC Timeout "));
         },
         &QueueNotices::DccTimeout},
        {[](const QString& t) {
             return t.contains(QLatin1String("You Don't Appear To Be In A Queue"));
         },
         &QueueNotices::NotInAQueue},
        // Removed from the queue, and iroffer-dinoex's "** Removed From Queue: You are no longer on
        // a known channel".
        {[](const QString& t) {
             return t.contains(QLatin1String("Removed you from the queue for ")) ||
                    t.contains(QLatin1String("** Removed From Queue: "));
         },
         &QueueNotices::RemovedFromQueue},
        {[](const QString& t) {
             return t.contains(QLatin1String("you must be on a known channel to request "));
         },
         &QueueNotices::MustBeOnAKnownChannel},
        // "Invalid Pack Number, Try Again", "XDCC SEND denied, this pack is locked", and the
        // denial for too many queued items, of the request just sent.
        {RefusesPack, &QueueNotices::RefusedPack, true},
    };
    return rows;
}

QueueNotices::QueueNotices(AppLog& log, const Settings& settings, OfferTables& tables,
                           QueueTable& queueTable)
    : log_(log), settings_(settings), tables_(tables), queueTable_(queueTable) {}

void QueueNotices::HandleQueueNotice(int botIndex, const QString& text) {
    BotEntry& bot = tables_.BotTable[botIndex];
    // DCC offers never come here: the dispatcher routes them past the notices.
    if (bot.Requested) {
        log_.AddToLog(bot.Nick + QStringLiteral(": ") + text);
    }
    const bool tracked = settings_.trackqueues != 0;
    // Every row whose text is found is carried out, in the table's order, each on the bot's
    // request under way as it is at that moment.
    for (const NoticeRow& row : NoticeTable()) {
        if ((!tracked && !row.evenUntracked) || !row.found(text)) {
            continue;
        }
        const int p = FindQueuedPack(tables_.BotTable[botIndex]);
        if (!row.effect) {
            if (p == 0) {
                tables_.BotTable[botIndex].Requested = true;
            }
            continue;
        }
        if (p != 0) {
            (this->*row.effect)(botIndex, p, text);
        }
    }
}

void QueueNotices::Move(int b, int p, const RequestMove& move) {
    queueTable_.Apply(b, p, move);
}

void QueueNotices::AddedToMainQueue(int b, int p, const QString& text) {
    // The place is the word after "position", less its full stop (word 13 of the table's text).
    const std::int16_t place =
        NumberIn(WithoutLastCharacter(WordAfter(text, QStringLiteral("position"))))
            .value_or(Pack(b, p).Request.QueuePlace);
    Move(b, p, RequestMoves::QueuedOnBot(place));
}

void QueueNotices::QueuedForATime(int b, int p, const QString& text) {
    // A bot that reminds its queue every minute can send the reminder just after it began sending
    // the pack; the pack has left the queue, and its row keeps the figures of the transfer.
    if (Pack(b, p).Request.QueueStatus == QueueStatuses::ReceivingFile) {
        return;
    }
    const QRegularExpressionMatch queued = QueuedForm().match(text);
    if (queued.hasMatch()) {
        Move(b, p,
             RequestMoves::Waiting(NumberIn(queued.captured(2)),
                                   NumberIn(WithoutLastCharacter(queued.captured(3))),
                                   queued.captured(1), queued.captured(4)));
        return;
    }
    // Without its start phrase the remaining time is not cut at all.
    Move(b, p,
         RequestMoves::Waiting(NumberIn(GetWord(text, 15)),
                               NumberIn(WithoutLastCharacter(GetWord(text, 17))),
                               Cut(text, QStringLiteral("You have been queued for "),
                                   {QStringLiteral(", currently in main queue position")}),
                               Cut(text, QStringLiteral("Estimated remaining time is "),
                                   {QStringLiteral(" or less"), QStringLiteral(" or more")})));
}

void QueueNotices::TransferCompleted(int b, int p, const QString&) {
    CompleteSend(queueTable_, tables_, b, p, SendEnd::BotNotice);
}

void QueueNotices::SendingYou(int b, int p, const QString&) {
    Move(b, p, RequestMoves::Receiving());
}

void QueueNotices::AlreadyQueued(int b, int p, const QString&) {
    Move(b, p, RequestMoves::AlreadyQueued());
}

void QueueNotices::MainQueueFull(int b, int p, const QString& text) {
    // The size is the word after "size" (word 9 of the table's text).
    Move(b, p, RequestMoves::QueueFull(NumberIn(WordAfter(text, QStringLiteral("size")))));
    if (settings_.autorequest == 0) {
        return;
    }
    const BotEntry& bot = tables_.BotTable[b];
    QueueEntry& entry = queueTable_.Entry(queueTable_.FindOrAddQueueEntry(bot.Nick, p));
    entry.BotNick = bot.Nick;
    entry.PackNumber = static_cast<std::int16_t>(p);
    entry.LocallyQueued = false;
    entry.QueueFullRetry = true;
    entry.InUse = true;
}

// A request the user cancelled meanwhile keeps the row that says so.
bool QueueNotices::CancelledMeanwhile(int b, int p) const {
    return Pack(b, p).Request.QueueStatus == QueueStatuses::Cancelled;
}

void QueueNotices::ConnectionLost(int b, int p, const QString&) {
    Move(b, p,
         CancelledMeanwhile(b, p) ? RequestMoves::EndedAfterCancel()
                                  : RequestMoves::ConnectionLost());
}

void QueueNotices::UnderMinSpeed(int b, int p, const QString& text) {
    Move(b, p, RequestMoves::UnderMinSpeed(GetWord(text, 12)));
}

void QueueNotices::DccTimeout(int b, int p, const QString&) {
    Move(b, p,
         CancelledMeanwhile(b, p) ? RequestMoves::TimedOutAfterCancel() : RequestMoves::TimedOut());
}

void QueueNotices::NotInAQueue(int b, int p, const QString&) {
    Move(b, p, RequestMoves::NotInAQueue());
}

void QueueNotices::RemovedFromQueue(int b, int p, const QString&) {
    Move(b, p, RequestMoves::RemovedByBot());
}

void QueueNotices::MustBeOnAKnownChannel(int b, int p, const QString&) {
    Move(b, p, RequestMoves::Misconfigured());
}

void QueueNotices::RefusedPack(int b, int p, const QString& text) {
    // Only a request the bot has not answered yet is the one refused: once it is queued there or
    // being sent, the denial answers a later request (the same pack asked again, another client
    // of the user's).
    const QString& status = Pack(b, p).Request.QueueStatus;
    if (status != QueueStatuses::Unknown && status != QueueStatuses::AutoResuming) {
        return;
    }
    Move(b, p, RequestMoves::RefusedByBot(WithoutStars(text)));
}

const PackEntry& QueueNotices::Pack(int b, int p) const {
    return tables_.BotTable[b].Packs[p];
}
