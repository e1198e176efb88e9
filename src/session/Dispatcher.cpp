#include "session/Dispatcher.h"

#include <QLocale>
#include <array>
#include <utility>

#include "platform/Clock.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "session/General.h"
#include "session/GetWord.h"
#include "session/LineParts.h"
#include "session/ServerLineHandlers.h"

namespace {

using Handler = void (ServerLineHandlers::*)(const QString&);

// Routes by the second word (a command or numeric); exact and case-sensitive.
const std::pair<const char*, Handler> kBySecondWord[] = {
    {"001", &ServerLineHandlers::HandleWelcome},
    // Not in the original table: the server's name prefixes (an addition for real networks).
    {"005", &ServerLineHandlers::HandleServerSupport},
    {"353", &ServerLineHandlers::HandleNamesReply},
    {"473", &ServerLineHandlers::HandleJoinResult},
    {"461", &ServerLineHandlers::HandleJoinResult},
    {"475", &ServerLineHandlers::HandleJoinResult},
    {"471", &ServerLineHandlers::HandleJoinResult},
    {"476", &ServerLineHandlers::HandleJoinResult},
    {"403", &ServerLineHandlers::HandleJoinResult},
    {"405", &ServerLineHandlers::HandleJoinResult},
    {"474", &ServerLineHandlers::HandleJoinResult},
    {"366", &ServerLineHandlers::HandleJoinResult},
    {"433", &ServerLineHandlers::ReportNickProblem},
    {"436", &ServerLineHandlers::ReportNickProblem},
    {"432", &ServerLineHandlers::ReportNickProblem},
    {"401", &ServerLineHandlers::HandleNoSuchNick},
    {"311", &ServerLineHandlers::HandleWhoisUser},
    {"513", &ServerLineHandlers::HandleBadPing},
    {"NOTICE", &ServerLineHandlers::HandleBotMessage},
    {"PART", &ServerLineHandlers::HandlePart},
    {"KICK", &ServerLineHandlers::HandleKick},
    {"JOIN", &ServerLineHandlers::HandleJoin},
    {"439", &ServerLineHandlers::HandlePassiveWarning},
    {"332", &ServerLineHandlers::HandleTopicReply},
    {"TOPIC", &ServerLineHandlers::HandleTopicChange},
    {"QUIT", &ServerLineHandlers::HandleQuit},
    // Not in the original table either: capability negotiation and the SASL login.
    {"CAP", &ServerLineHandlers::HandleCap},
    {"421", &ServerLineHandlers::HandleCommandRefused},
    {"451", &ServerLineHandlers::HandleCommandRefused},
    {"900", &ServerLineHandlers::HandleSaslReply},
    {"902", &ServerLineHandlers::HandleSaslReply},
    {"903", &ServerLineHandlers::HandleSaslReply},
    {"904", &ServerLineHandlers::HandleSaslReply},
    {"905", &ServerLineHandlers::HandleSaslReply},
    {"906", &ServerLineHandlers::HandleSaslReply},
    {"907", &ServerLineHandlers::HandleSaslReply},
    {"908", &ServerLineHandlers::HandleSaslReply},
};

// The CTCP table, matched against the whole fourth word: VERSION, FINGER, USERINFO and TIME
// only without arguments, PING and DCC only with arguments after a blank.
struct CtcpRoute {
    QString word;
    Handler handler;
};

const std::array<CtcpRoute, 6>& CtcpRoutes() {
    static const QString start = QStringLiteral(":") + kCtcpDelimiter;
    static const std::array<CtcpRoute, 6> routes = {{
        {start + QStringLiteral("VERSION") + kCtcpDelimiter, &ServerLineHandlers::ReplyCtcpVersion},
        {start + QStringLiteral("FINGER") + kCtcpDelimiter, &ServerLineHandlers::ReplyCtcpFinger},
        {start + QStringLiteral("USERINFO") + kCtcpDelimiter,
         &ServerLineHandlers::ReplyCtcpUserinfo},
        {start + QStringLiteral("TIME") + kCtcpDelimiter, &ServerLineHandlers::ReplyCtcpTime},
        {start + QStringLiteral("PING"), &ServerLineHandlers::ReplyCtcpPing},
        {start + QStringLiteral("DCC"), &ServerLineHandlers::RequestSend},
    }};
    return routes;
}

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
                       const Clock& clock, ServerLineHandlers& handlers)
    : log_(log), commands_(commands), settings_(settings), clock_(clock), handlers_(handlers) {}

void Dispatcher::DispatchServerLine(const QString& line, PingAnswer ping) {
    ServerLineHandlers& handlers = handlers_;
    log_.AddServerWindowLine(line);
    const QString w1 = GetWord(line, 1);
    const QString w2 = GetWord(line, 2);
    const QString w4 = GetWord(line, 4);

    if (w1 == QLatin1String("PING")) {
        AnswerServerPing(line, ping);
        return;
    }
    if (w1 == QLatin1String("ERROR")) {
        handlers.HandleServerError(line);
        return;
    }
    if (w1 == QLatin1String("AUTHENTICATE")) {
        handlers.HandleAuthenticate(line);
        return;
    }
    for (const auto& [word, handler] : kBySecondWord) {
        if (w2 == QLatin1String(word)) {
            (handlers.*handler)(line);
            return;
        }
    }
    if (w2 == QLatin1String("PRIVMSG")) {
        handlers.HandleBotMessage(line);
    }
    for (const CtcpRoute& route : CtcpRoutes()) {
        if (w4 == route.word) {
            (handlers.*route.handler)(line);
            return;
        }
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

void Dispatcher::AnswerServerPing(const QString& line, PingAnswer ping) {
    if (ping == PingAnswer::Due) {
        SendPong(line);
    }
    if (settings_.hidepingpong) {
        return;
    }
    log_.AddToLog(QStringLiteral("Ping? Pong! ") + GeneralDateTime(clock_.Now()));
}
