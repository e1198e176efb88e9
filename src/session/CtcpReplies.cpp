#include "session/CtcpReplies.h"

#include <QLocale>

#include "platform/Clock.h"
#include "session/CommandRoads.h"
#include "session/General.h"
#include "session/GetWord.h"
#include "session/LineParts.h"
#include "session/RandomSource.h"

CtcpReplies::CtcpReplies(CommandRoads& commands, const General& general, RandomSource& random,
                         const Clock& clock)
    : commands_(commands), general_(general), random_(random), clock_(clock) {}

void CtcpReplies::Reply(const QString& line, const QString& body) {
    // A query from a server (no "nick!" before it) has nobody to answer.
    const QString nick = SenderNick(line);
    if (nick.isEmpty()) {
        return;
    }
    commands_.SendServerCommand(QStringLiteral("NOTICE ") + nick + QStringLiteral(" :") +
                                CtcpQuoted(body));
}

QString CtcpReplies::IdleText() {
    const int seconds = static_cast<int>(random_.NextDouble() * kLongestIdleSeconds) + 1;
    return general_.CurrentNick + QStringLiteral(" (") + general_.CurrentNick +
           QStringLiteral(") Idle ") + QString::number(seconds) + QStringLiteral(" seconds");
}

void CtcpReplies::ReplyCtcpVersion(const QString& line) {
    Reply(line, QStringLiteral("VERSION ") + general_.Settings.version);
}

void CtcpReplies::ReplyCtcpFinger(const QString& line) {
    Reply(line, QStringLiteral("FINGER ") + IdleText());
}

void CtcpReplies::ReplyCtcpUserinfo(const QString& line) {
    Reply(line, QStringLiteral("USERINFO ") + IdleText());
}

void CtcpReplies::ReplyCtcpTime(const QString& line) {
    // Day and month names as the user's locale abbreviates them; the clock runs to 24 hours.
    const QDateTime now = clock_.Now();
    const QString text = QLocale::system().toString(now.date(), QStringLiteral("ddd MMM dd ")) +
                         now.time().toString(QStringLiteral("HH:mm:ss ")) +
                         now.date().toString(QStringLiteral("yyyy"));
    Reply(line, QStringLiteral("TIME ") + text);
}

void CtcpReplies::ReplyCtcpPing(const QString& line) {
    // The fifth word is the query's argument with the closing delimiter; a query without one
    // echoes nothing rather than the word getter's marker.
    QString echo = GetWord(line, 5);
    if (echo == kNoWord) {
        echo.clear();
    }
    echo.chop(1);
    Reply(line, QStringLiteral("PING ") + echo);
}
