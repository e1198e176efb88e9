#include "session/Dispatcher.h"

#include <QLocale>
#include <array>
#include <utility>

#include "session/Client.h"
#include "session/GetWord.h"
#include "session/ServerLineHandlers.h"

namespace {

using Handler = void (ServerLineHandlers::*)(const QString&);

// Routes by the second word (a command or numeric); exact and case-sensitive.
const std::pair<const char*, Handler> kBySecondWord[] = {
    {"001", &ServerLineHandlers::HandleWelcome},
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
};

// The CTCP table, matched against the whole fourth word: VERSION, FINGER, USERINFO and TIME
// only without arguments, PING and DCC only with arguments after a blank.
struct CtcpRoute {
    QString word;
    Handler handler;
};

const std::array<CtcpRoute, 6>& CtcpRoutes() {
    static const QString c1(QChar(1));
    static const std::array<CtcpRoute, 6> routes = {{
        {QStringLiteral(":") + c1 + QStringLiteral("VERSION") + c1,
         &ServerLineHandlers::ReplyCtcpVersion},
        {QStringLiteral(":") + c1 + QStringLiteral("FINGER") + c1,
         &ServerLineHandlers::ReplyCtcpFinger},
        {QStringLiteral(":") + c1 + QStringLiteral("USERINFO") + c1,
         &ServerLineHandlers::ReplyCtcpUserinfo},
        {QStringLiteral(":") + c1 + QStringLiteral("TIME") + c1,
         &ServerLineHandlers::ReplyCtcpTime},
        {QStringLiteral(":") + c1 + QStringLiteral("PING"), &ServerLineHandlers::ReplyCtcpPing},
        {QStringLiteral(":") + c1 + QStringLiteral("DCC"), &ServerLineHandlers::RequestSend},
    }};
    return routes;
}

// The system's general date and time: its short date and its time with seconds.
QString GeneralDateTime(const QDateTime& now) {
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    if (!timeFormat.contains(QLatin1String("ss"))) {
        timeFormat.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    }
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), timeFormat);
}

}  // namespace

Dispatcher::Dispatcher(Client& client) : client_(client) {}

void Dispatcher::DispatchServerLine(const QString& line) {
    ServerLineHandlers& handlers = handlers_ ? *handlers_ : client_.LineHandlers();
    client_.log.AddServerWindowLine(line);
    const QString w1 = GetWord(line, 1);
    const QString w2 = GetWord(line, 2);
    const QString w4 = GetWord(line, 4);

    if (w1 == QLatin1String("PING")) {
        AnswerServerPing();
        return;
    }
    if (w1 == QLatin1String("ERROR")) {
        handlers.HandleServerError(line);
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

void Dispatcher::AnswerServerPing() {
    client_.commands.SendServerCommand(QStringLiteral("PONG ") + client_.general.Settings.server);
    if (client_.general.Settings.hidepingpong) {
        return;
    }
    client_.log.AddToLog(QStringLiteral("Ping? Pong! ") + GeneralDateTime(client_.clock.Now()));
}
