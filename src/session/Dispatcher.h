#pragma once

#include <QByteArray>
#include <QString>

#include "session/LineRoutes.h"

class AppLog;
class Clock;
class CommandRoads;
struct Settings;

// Shows each received line in the Server Window, answers server PINGs, and routes the rest by
// the first, second or fourth word to the handlers. A server PING is recognised and answered
// once: by its bytes as the intake reads it (ShowAnsweredPing then shows it in its turn), or, when
// only its stripped text reads as one, as it is handled here.
class Dispatcher {
public:
    Dispatcher(AppLog& log, CommandRoads& commands, const Settings& settings, const Clock& clock,
               const LineHandlerTable& handlers);

    // A line as handled in its turn (formatting already stripped), not yet answered.
    void DispatchServerLine(const QString& line);
    // A line of the server's own PING as received: it starts with the command itself.
    static bool IsServerPing(const QByteArray& line);
    // The PONG for a server PING line.
    void SendPong(const QString& line);
    // A server PING whose PONG went as it was read, shown in its turn.
    void ShowAnsweredPing(const QString& line);

private:
    void LogPingPong();

    AppLog& log_;
    CommandRoads& commands_;
    const Settings& settings_;
    const Clock& clock_;
    const LineHandlerTable& handlers_;
};
