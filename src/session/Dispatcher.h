#pragma once

#include <QString>

class AppLog;
class Clock;
class CommandRoads;
class ServerLineHandlers;
struct Settings;

// Shows each received line in the Server Window, answers server PINGs, and routes the rest by
// the first, second or fourth word to the handlers.
class Dispatcher {
public:
    Dispatcher(AppLog& log, CommandRoads& commands, const Settings& settings, const Clock& clock,
               ServerLineHandlers& handlers);

    void DispatchServerLine(const QString& line);

private:
    void AnswerServerPing(const QString& line);

    AppLog& log_;
    CommandRoads& commands_;
    const Settings& settings_;
    const Clock& clock_;
    ServerLineHandlers& handlers_;
};
