#pragma once

#include <QString>
#include <array>
#include <functional>
#include <vector>

// The handlers a received line can be routed to, each named once here.
#define GLEANER_LINE_ROUTES(X) \
    X(HandleServerError)       \
    X(HandleWelcome)           \
    X(HandleServerSupport)     \
    X(HandleNamesReply)        \
    X(HandleJoinResult)        \
    X(ReportNickProblem)       \
    X(HandleNoSuchNick)        \
    X(HandleWhoisUser)         \
    X(HandleBadPing)           \
    X(HandleBotMessage)        \
    X(NoteBotResponse)         \
    X(HandlePart)              \
    X(HandleKick)              \
    X(HandleJoin)              \
    X(HandlePassiveWarning)    \
    X(HandleTopicReply)        \
    X(HandleTopicChange)       \
    X(HandleQuit)              \
    X(ReplyCtcpVersion)        \
    X(ReplyCtcpFinger)         \
    X(ReplyCtcpUserinfo)       \
    X(ReplyCtcpTime)           \
    X(ReplyCtcpPing)           \
    X(RequestSend)             \
    X(HandleCap)               \
    X(HandleAuthenticate)      \
    X(HandleSaslReply)         \
    X(HandleCommandRefused)

enum class LineRoute {
#define GLEANER_ROUTE_NAME(name) name,
    GLEANER_LINE_ROUTES(GLEANER_ROUTE_NAME)
#undef GLEANER_ROUTE_NAME
};

inline constexpr int kLineRouteCount = static_cast<int>(LineRoute::HandleCommandRefused) + 1;

constexpr int RouteIndex(LineRoute route) {
    return static_cast<int>(route);
}

// The route's name as written above.
QString RouteName(LineRoute route);

// What each route hands its line to; the composition root binds every one.
using LineHandler = std::function<void(const QString& line)>;
using LineHandlerTable = std::array<LineHandler, kLineRouteCount>;

// The routes of a received line (formatting already stripped), in the order they are taken,
// by its first, second or fourth word. A server PING never comes here: the dispatcher answers it.
// A NOTICE or PRIVMSG whose text carries a CTCP DCC message (in any case, anywhere) is decided
// here to be no bot notice: it only counts as its sender's response, and a DCC offer goes on to
// the DCC handler alone.
std::vector<LineRoute> RoutesOf(const QString& line);
