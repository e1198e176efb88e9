#pragma once

#include <QString>

class AppLog;
class CommandRoads;
struct Settings;

// The server's replies that only inform or ask for an answer: whether the relay nickname is
// online, the anti-spoof ping cookie, and the passive-mode warning.
class ServerReplies {
public:
    ServerReplies(AppLog& log, CommandRoads& commands, const Settings& settings)
        : log_(log), commands_(commands), settings_(settings) {}

    void HandleNoSuchNick(const QString& line);
    void HandleWhoisUser(const QString& line);
    void HandleBadPing(const QString& line);
    void HandlePassiveWarning(const QString& line);

private:
    AppLog& log_;
    CommandRoads& commands_;
    const Settings& settings_;
};
