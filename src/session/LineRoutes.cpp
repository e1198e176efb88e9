#include "session/LineRoutes.h"

#include "session/LineParts.h"

namespace {

// Routes by the second word (a command or numeric); exact and case-sensitive.
const std::pair<const char*, LineRoute> kBySecondWord[] = {
    {"001", LineRoute::HandleWelcome},
    // Not in the original table: the server's name prefixes (an addition for real networks).
    {"005", LineRoute::HandleServerSupport},
    {"353", LineRoute::HandleNamesReply},
    {"473", LineRoute::HandleJoinResult},
    {"461", LineRoute::HandleJoinResult},
    {"475", LineRoute::HandleJoinResult},
    {"471", LineRoute::HandleJoinResult},
    {"476", LineRoute::HandleJoinResult},
    {"403", LineRoute::HandleJoinResult},
    {"405", LineRoute::HandleJoinResult},
    {"474", LineRoute::HandleJoinResult},
    {"366", LineRoute::HandleJoinResult},
    {"433", LineRoute::ReportNickProblem},
    {"436", LineRoute::ReportNickProblem},
    {"432", LineRoute::ReportNickProblem},
    {"401", LineRoute::HandleNoSuchNick},
    {"311", LineRoute::HandleWhoisUser},
    {"513", LineRoute::HandleBadPing},
    {"PART", LineRoute::HandlePart},
    {"KICK", LineRoute::HandleKick},
    {"JOIN", LineRoute::HandleJoin},
    {"439", LineRoute::HandlePassiveWarning},
    {"332", LineRoute::HandleTopicReply},
    {"TOPIC", LineRoute::HandleTopicChange},
    {"QUIT", LineRoute::HandleQuit},
    // Not in the original table either: capability negotiation and the SASL login.
    {"CAP", LineRoute::HandleCap},
    {"421", LineRoute::HandleCommandRefused},
    {"451", LineRoute::HandleCommandRefused},
    {"900", LineRoute::HandleSaslReply},
    {"902", LineRoute::HandleSaslReply},
    {"903", LineRoute::HandleSaslReply},
    {"904", LineRoute::HandleSaslReply},
    {"905", LineRoute::HandleSaslReply},
    {"906", LineRoute::HandleSaslReply},
    {"907", LineRoute::HandleSaslReply},
    {"908", LineRoute::HandleSaslReply},
};

// The CTCP table, matched against the whole fourth word: VERSION, FINGER, USERINFO and TIME
// only without arguments, PING and DCC only with arguments after a blank.
struct CtcpRoute {
    QString word;
    LineRoute route;
};

const std::array<CtcpRoute, 6>& CtcpRoutes() {
    static const QString start = QStringLiteral(":") + kCtcpDelimiter;
    static const std::array<CtcpRoute, 6> routes = {{
        {start + QStringLiteral("VERSION") + kCtcpDelimiter, LineRoute::ReplyCtcpVersion},
        {start + QStringLiteral("FINGER") + kCtcpDelimiter, LineRoute::ReplyCtcpFinger},
        {start + QStringLiteral("USERINFO") + kCtcpDelimiter, LineRoute::ReplyCtcpUserinfo},
        {start + QStringLiteral("TIME") + kCtcpDelimiter, LineRoute::ReplyCtcpTime},
        {start + QStringLiteral("PING"), LineRoute::ReplyCtcpPing},
        {start + QStringLiteral("DCC"), LineRoute::RequestSend},
    }};
    return routes;
}

// A line whose text carries a CTCP DCC message, in any case: a DCC offer or answer, never a list
// line or a notice of the bot's, whatever its file name says.
bool CarriesDcc(const QString& line) {
    static const QString dcc = kCtcpDelimiter + QStringLiteral("dcc");
    return TrailingText(line).contains(dcc, Qt::CaseInsensitive);
}

// The route of a bot's NOTICE or PRIVMSG line.
LineRoute BotLineRoute(const QString& line) {
    return CarriesDcc(line) ? LineRoute::NoteBotResponse : LineRoute::HandleBotMessage;
}

const char* const kRouteNames[] = {
#define GLEANER_ROUTE_TEXT(name) #name,
    GLEANER_LINE_ROUTES(GLEANER_ROUTE_TEXT)
#undef GLEANER_ROUTE_TEXT
};

}  // namespace

QString RouteName(LineRoute route) {
    return QString::fromLatin1(kRouteNames[RouteIndex(route)]);
}

std::vector<LineRoute> RoutesOf(const QString& line) {
    const QString w1 = GetWord(line, 1);
    if (w1 == QLatin1String("ERROR")) {
        return {LineRoute::HandleServerError};
    }
    if (w1 == QLatin1String("AUTHENTICATE")) {
        return {LineRoute::HandleAuthenticate};
    }
    const QString w2 = GetWord(line, 2);
    // CTCP text inside a NOTICE goes no further.
    if (w2 == QLatin1String("NOTICE")) {
        return {BotLineRoute(line)};
    }
    for (const auto& [word, route] : kBySecondWord) {
        if (w2 == QLatin1String(word)) {
            return {route};
        }
    }
    std::vector<LineRoute> routes;
    if (w2 == QLatin1String("PRIVMSG")) {
        routes.push_back(BotLineRoute(line));
    }
    const QString w4 = GetWord(line, 4);
    for (const CtcpRoute& ctcp : CtcpRoutes()) {
        if (w4 == ctcp.word) {
            routes.push_back(ctcp.route);
            break;
        }
    }
    return routes;
}
