#pragma once

#include <QString>

class Clock;
class MainViewState;
struct General;

// The two text sinks every subsystem writes to: the Messages log and the Server Window.
class AppLog {
public:
    AppLog(General& general, MainViewState& view, const Clock& clock)
        : general_(general), view_(view), clock_(clock) {}

    void AddToLog(const QString& text);
    void AddServerWindowLine(const QString& text);

private:
    General& general_;
    MainViewState& view_;
    const Clock& clock_;
};
