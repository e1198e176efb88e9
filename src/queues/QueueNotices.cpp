#include "queues/QueueNotices.h"

#include <QRegularExpression>
#include <functional>

#include "offers/Tables.h"
#include "platform/NumberText.h"
#include "queues/QueueTable.h"
#include "session/AppLog.h"
#include "session/General.h"
#include "session/GetWord.h"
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
void ReadNumber(const QString& word, std::int16_t& field) {
    if (const std::optional<int> value = RoundToInt16(LeadingNumber(word))) {
        field = static_cast<std::int16_t>(*value);
    }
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

// iroffer's own form of the queue reminder: Queued 0h1m for "x.bin", in position 2 of 2. 0h17m or
// more remaining.
const QRegularExpression& QueuedForm() {
    static const QRegularExpression form(
        QStringLiteral("^Queued (\\S+) for .*, in position (\\S+) of (\\S+) (.*) or "
                       "(?:more|less) remaining"));
    return form;
}

const QString kNoTime = QStringLiteral("0 hr 0 min");

}  // namespace

struct QueueNotices::NoticeRow {
    std::function<bool(const QString&)> found;
    void (QueueNotices::*effect)(int, int, const QString&);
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
    };
    return rows;
}

QueueNotices::QueueNotices(AppLog& log, const Settings& settings, OfferTables& tables,
                           QueueTable& queueTable)
    : log_(log), settings_(settings), tables_(tables), queueTable_(queueTable) {}

void QueueNotices::HandleQueueNotice(int botIndex, const QString& text) {
    BotEntry& bot = tables_.BotTable[botIndex];
    // DCC offers are not logged.
    if (bot.Requested && !text.toLower().contains(kCtcpDelimiter + QStringLiteral("dcc"))) {
        log_.AddToLog(bot.Nick + QStringLiteral(": ") + text);
    }
    if (settings_.trackqueues == 0) {
        return;
    }
    // Every row whose text is found is carried out, in the table's order, each on the bot's
    // request under way as it is at that moment.
    for (const NoticeRow& row : NoticeTable()) {
        if (!row.found(text)) {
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

void QueueNotices::Update(int b, int p) {
    queueTable_.UpdateQueueRow(b, p);
}

void QueueNotices::Release(int b, int p) {
    queueTable_.ReleaseQueueEntry(tables_.BotTable[b].Nick, p);
}

void QueueNotices::AddedToMainQueue(int b, int p, const QString& text) {
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    pack.QueueStatus = QueueStatuses::QueuedOnBot;
    // The place is the word after "position", less its full stop (word 13 of the table's text).
    ReadNumber(WithoutLastCharacter(WordAfter(text, QStringLiteral("position"))), pack.QueuePlace);
    pack.QueueLength = pack.QueuePlace;
    Update(b, p);
    Release(b, p);
}

void QueueNotices::QueuedForATime(int b, int p, const QString& text) {
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    // A bot that reminds its queue every minute can send the reminder just after it began sending
    // the pack; the pack has left the queue, and its row keeps the figures of the transfer.
    if (pack.QueueStatus == QueueStatuses::ReceivingFile) {
        return;
    }
    const QRegularExpressionMatch queued = QueuedForm().match(text);
    if (queued.hasMatch()) {
        ReadNumber(queued.captured(2), pack.QueuePlace);
        ReadNumber(WithoutLastCharacter(queued.captured(3)), pack.QueueLength);
        pack.QueuedFor = queued.captured(1);
        pack.Remaining = queued.captured(4);
        Update(b, p);
        return;
    }
    ReadNumber(GetWord(text, 15), pack.QueuePlace);
    ReadNumber(WithoutLastCharacter(GetWord(text, 17)), pack.QueueLength);
    if (const auto queuedFor = Cut(text, QStringLiteral("You have been queued for "),
                                   {QStringLiteral(", currently in main queue position")})) {
        pack.QueuedFor = *queuedFor;
    }
    // Without its start phrase the remaining time is not cut at all.
    if (const auto remaining = Cut(text, QStringLiteral("Estimated remaining time is "),
                                   {QStringLiteral(" or less"), QStringLiteral(" or more")})) {
        pack.Remaining = *remaining;
    }
    Update(b, p);
}

void QueueNotices::TransferCompleted(int b, int p, const QString&) {
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    // The bot reports the end of a send only after it began one. A bot can report the pack before
    // once the next one is asked for; that request stays as it is and is still found under way.
    if (pack.QueueStatus != QueueStatuses::ReceivingFile) {
        return;
    }
    pack.QueueStatus = QueueStatuses::TransferCompleted;
    pack.Queued = false;
    Update(b, p);
}

void QueueNotices::SendingYou(int b, int p, const QString&) {
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    pack.QueueStatus = QueueStatuses::ReceivingFile;
    pack.Remaining = kNoTime;
    pack.QueuedFor = kNoTime;
    pack.QueuePlace = 0;
    pack.QueueLength = 0;
    Update(b, p);
    Release(b, p);
}

void QueueNotices::AlreadyQueued(int b, int p, const QString&) {
    tables_.BotTable[b].Packs.Edit(p).QueueStatus = QueueStatuses::AlreadyQueued;
    Update(b, p);
    Release(b, p);
}

void QueueNotices::MainQueueFull(int b, int p, const QString& text) {
    const BotEntry& bot = tables_.BotTable[b];
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    pack.Queued = true;
    pack.QueueStatus = QueueStatuses::QueueFull;
    // The size is the word after "size" (word 9 of the table's text).
    ReadNumber(WordAfter(text, QStringLiteral("size")), pack.QueueLength);
    pack.QueuePlace = 999;
    Update(b, p);
    if (settings_.autorequest == 0) {
        return;
    }
    QueueEntry& entry = queueTable_.Entry(queueTable_.FindOrAddQueueEntry(bot.Nick, p));
    entry.BotNick = bot.Nick;
    entry.PackNumber = static_cast<std::int16_t>(p);
    entry.LocallyQueued = false;
    entry.QueueFullRetry = true;
    entry.InUse = true;
}

void QueueNotices::ConnectionLost(int b, int p, const QString&) {
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    pack.Queued = false;
    if (pack.QueueStatus == QueueStatuses::Cancelled) {
        return;
    }
    pack.QueueStatus = QueueStatuses::ConnectionLost;
    Update(b, p);
}

void QueueNotices::UnderMinSpeed(int b, int p, const QString& text) {
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    pack.Queued = false;
    pack.QueueStatus = QStringLiteral("< ") + GetWord(text, 12);
    Update(b, p);
    Release(b, p);
}

void QueueNotices::DccTimeout(int b, int p, const QString&) {
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    pack.Queued = false;
    pack.QueuePlace = 999;
    pack.QueueLength = 999;
    if (pack.QueueStatus == QueueStatuses::Cancelled) {
        return;
    }
    pack.QueueStatus = QueueStatuses::Timeout;
    Update(b, p);
}

void QueueNotices::NotInAQueue(int b, int p, const QString&) {
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    pack.Queued = false;
    pack.QueueStatus = QueueStatuses::Cancelled;
    Update(b, p);
}

void QueueNotices::RemovedFromQueue(int b, int p, const QString&) {
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    pack.Queued = false;
    pack.QueueStatus = QueueStatuses::Removed;
    pack.QueuePlace = 999;
    pack.QueueLength = 999;
    pack.QueuedFor = QueueStatuses::Removed;
    pack.Remaining = QueueStatuses::Removed;
    Update(b, p);
}

void QueueNotices::MustBeOnAKnownChannel(int b, int p, const QString&) {
    PackEntry& pack = tables_.BotTable[b].Packs.Edit(p);
    pack.Queued = false;
    pack.QueueStatus = QueueStatuses::Misconfigured;
    pack.QueuePlace = 999;
    pack.QueueLength = 999;
    pack.QueuedFor = QueueStatuses::Unknown;
    pack.Remaining = QueueStatuses::Unknown;
    Update(b, p);
    Release(b, p);
}
