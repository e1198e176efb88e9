#include "session/CtcpReplies.h"

#include <QLocale>
#include <algorithm>

#include "platform/Clock.h"
#include "session/General.h"
#include "session/LineParts.h"
#include "session/OutputBucket.h"
#include "session/OutputLog.h"
#include "session/RandomSource.h"

namespace {

// The target of a query line is its third word; a channel's name starts with one of these.
bool SentToAChannel(const QString& line) {
    const QString target = GetWord(line, 3);
    return !target.isEmpty() && QStringLiteral("#&+!").contains(target.front());
}

}  // namespace

CtcpReplies::CtcpReplies(OutputBucket& output, const General& general, RandomSource& random,
                         const Clock& clock)
    : output_(output), general_(general), random_(random), clock_(clock) {}

bool CtcpReplies::WithinLimits(const QString& nick, const QString& line) {
    const qint64 now = clock_.MonotonicMs();
    while (!answered_.empty() && now - answered_.front().atMs >= kLimitWindowMs) {
        answered_.pop_front();
    }
    const auto bySender = std::count_if(answered_.begin(), answered_.end(), [&](const auto& a) {
        return a.nick.compare(nick, Qt::CaseInsensitive) == 0;
    });
    if (answered_.size() >= static_cast<size_t>(kMostInAll) || bySender >= kMostPerSender) {
        qCDebug(OutputLog) << "Dropped CTCP query beyond the limits:" << line;
        return false;
    }
    answered_.push_back({now, nick});
    return true;
}

template <typename Body>
void CtcpReplies::Reply(const QString& line, ToChannel toChannel, Body body) {
    // A query from a server (no "nick!" before it) has nobody to answer.
    const QString nick = SenderNick(line);
    if (nick.isEmpty()) {
        return;
    }
    if (toChannel == ToChannel::Ignored && SentToAChannel(line)) {
        return;
    }
    if (!WithinLimits(nick, line)) {
        return;
    }
    output_.Send(QStringLiteral("NOTICE ") + nick + QStringLiteral(" :") + CtcpQuoted(body()),
                 nick);
}

QString CtcpReplies::IdleText() {
    const int seconds = static_cast<int>(random_.NextDouble() * kLongestIdleSeconds) + 1;
    return general_.CurrentNick + QStringLiteral(" (") + general_.CurrentNick +
           QStringLiteral(") Idle ") + QString::number(seconds) + QStringLiteral(" seconds");
}

void CtcpReplies::ReplyCtcpVersion(const QString& line) {
    Reply(line, ToChannel::Answered,
          [this] { return QStringLiteral("VERSION ") + general_.Settings.version; });
}

void CtcpReplies::ReplyCtcpFinger(const QString& line) {
    Reply(line, ToChannel::Ignored, [this] { return QStringLiteral("FINGER ") + IdleText(); });
}

void CtcpReplies::ReplyCtcpUserinfo(const QString& line) {
    Reply(line, ToChannel::Ignored, [this] { return QStringLiteral("USERINFO ") + IdleText(); });
}

void CtcpReplies::ReplyCtcpTime(const QString& line) {
    // Day and month names as the user's locale abbreviates them; the clock runs to 24 hours.
    Reply(line, ToChannel::Ignored, [this] {
        const QDateTime now = clock_.Now();
        return QStringLiteral("TIME ") +
               QLocale::system().toString(now.date(), QStringLiteral("ddd MMM dd ")) +
               now.time().toString(QStringLiteral("HH:mm:ss ")) +
               now.date().toString(QStringLiteral("yyyy"));
    });
}

void CtcpReplies::ReplyCtcpPing(const QString& line) {
    // The fifth word is the query's argument with the closing delimiter; a query without one
    // echoes nothing rather than the word getter's marker.
    QString echo = GetWord(line, 5);
    if (echo == kNoWord) {
        echo.clear();
    }
    echo.chop(1);
    Reply(line, ToChannel::Answered, [&echo] { return QStringLiteral("PING ") + echo; });
}
