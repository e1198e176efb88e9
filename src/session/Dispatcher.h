#pragma once

#include <QByteArray>
#include <QString>

#include "session/LineRoutes.h"

class AppLog;
class Clock;
class CommandRoads;
struct Settings;

// Shows each received line in the Server Window, answers server PINGs, and routes the rest by
// the first, second or fourth word to the handlers.
class Dispatcher {
public:
    Dispatcher(AppLog& log, CommandRoads& commands, const Settings& settings, const Clock& clock,
               const LineHandlerTable& handlers);

    // Whether a server PING's PONG has yet to be sent: the intake sends it as the line is read.
    enum class PingAnswer { Due, AlreadySent };

    void DispatchServerLine(const QString& line, PingAnswer ping = PingAnswer::Due);
    // A line of the server's own PING as received: it starts with the command itself.
    static bool IsServerPing(const QByteArray& line);
    // The PONG for a server PING line.
    void SendPong(const QString& line);

private:
    void AnswerServerPing(const QString& line, PingAnswer ping);

    AppLog& log_;
    CommandRoads& commands_;
    const Settings& settings_;
    const Clock& clock_;
    const LineHandlerTable& handlers_;
};
