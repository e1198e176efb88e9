#pragma once

#include <QString>
#include <array>

class Clock;
class MainViewState;

// The two text sinks every subsystem writes to: the Messages log and the Server Window.
class AppLog {
public:
    AppLog(MainViewState& view, const Clock& clock) : view_(view), clock_(clock) {}

    // The log keeps its newest lines only: a client left running for weeks, or a peer that makes
    // it log line after line, would otherwise grow without end.
    static constexpr int kMostLogLines = 10000;

    void AddToLog(const QString& text);
    void AddServerWindowLine(const QString& text);

    // Slots 1..32 hold the last 32 server lines, oldest first; slot 0 takes the one pushed out.
    using ServerWindowSlots = std::array<QString, 33>;
    const ServerWindowSlots& ServerWindowLines() const { return serverWindowLines_; }

private:
    MainViewState& view_;
    const Clock& clock_;
    ServerWindowSlots serverWindowLines_;
};
