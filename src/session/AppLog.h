#pragma once

#include <QString>
#include <array>

class Clock;
class TabSelection;
struct LogViews;

// The two text sinks every subsystem writes to: the Messages log and the Server Window.
class AppLog {
public:
    // The tabs tell whether the Server Window shows.
    AppLog(LogViews& views, const TabSelection& tabs, const Clock& clock)
        : views_(views), tabs_(tabs), clock_(clock) {}

    // The log keeps its newest lines only: a client left running for weeks, or a peer that makes
    // it log line after line, would otherwise grow without end.
    static constexpr int kMostLogLines = 10000;

    void AddToLog(const QString& text);
    void AddServerWindowLine(const QString& text);

    // Slots 1..32 hold the last 32 server lines, oldest first; slot 0 takes the one pushed out.
    using ServerWindowSlots = std::array<QString, 33>;
    const ServerWindowSlots& ServerWindowLines() const { return serverWindowLines_; }

private:
    LogViews& views_;
    const TabSelection& tabs_;
    const Clock& clock_;
    ServerWindowSlots serverWindowLines_;
};
