#include "session/Dispatcher.h"

#include <QLocale>
#include <array>
#include <utility>

#include "platform/Clock.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "session/General.h"
#include "session/LineParts.h"
#include "session/LineRoutes.h"

namespace {

// The locale's long time format, the one with seconds, without its time zone ("t", which some
// locales put in parentheses or after a comma).
QString TimeFormatWithSeconds(const QLocale& locale) {
    QString format;
    bool quoted = false;
    for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
        quoted = quoted != (c == QLatin1Char('\''));
        if (quoted || c != QLatin1Char('t')) {
            format += c;
        }
    }
    format.remove(QLatin1String("()"));
    format = format.trimmed();
    while (format.endsWith(QLatin1Char(','))) {
        format = format.chopped(1).trimmed();
    }
    return format;
}

// The general date and time of the user's locale: its short date and its time with seconds.
QString GeneralDateTime(const QDateTime& now) {
    const QLocale locale;
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), TimeFormatWithSeconds(locale));
}

}  // namespace

Dispatcher::Dispatcher(AppLog& log, CommandRoads& commands, const Settings& settings,
                       const Clock& clock, const LineHandlerTable& handlers)
    : log_(log), commands_(commands), settings_(settings), clock_(clock), handlers_(handlers) {}

void Dispatcher::DispatchServerLine(const QString& line) {
    log_.AddServerWindowLine(line);
    if (GetWord(line, 1) == QLatin1String("PING")) {
        SendPong(line);
        LogPingPong();
        return;
    }
    for (const LineRoute route : RoutesOf(line)) {
        handlers_[static_cast<size_t>(RouteIndex(route))](line);
    }
}

bool Dispatcher::IsServerPing(const QByteArray& line) {
    return line.startsWith("PING") && (line.size() == 4 || line[4] == ' ');
}

void Dispatcher::SendPong(const QString& line) {
    // The PONG carries the PING's own parameter: servers that send a cookie close the link when
    // it does not come back. Only a PING without one is answered with the server's name.
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString parameter = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
    const bool none = parameter.isEmpty() || parameter == QLatin1String(":");
    commands_.SendServerCommand(QStringLiteral("PONG ") + (none ? settings_.server : parameter));
}

void Dispatcher::ShowAnsweredPing(const QString& line) {
    log_.AddServerWindowLine(line);
    LogPingPong();
}

void Dispatcher::LogPingPong() {
    if (settings_.hidepingpong) {
        return;
    }
    log_.AddToLog(QStringLiteral("Ping? Pong! ") + GeneralDateTime(clock_.Now()));
}
