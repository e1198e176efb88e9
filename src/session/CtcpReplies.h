#pragma once

#include <QString>

class Clock;
class CommandRoads;
class RandomSource;
struct General;

// Answers to CTCP queries, each sent at once as a NOTICE to the query's sender, so that replies
// are lost while not connected.
class CtcpReplies {
public:
    CtcpReplies(CommandRoads& commands, const General& general, RandomSource& random,
                const Clock& clock);

    void ReplyCtcpVersion(const QString& line);
    void ReplyCtcpFinger(const QString& line);
    void ReplyCtcpUserinfo(const QString& line);
    void ReplyCtcpTime(const QString& line);
    void ReplyCtcpPing(const QString& line);

    // The idle time reported by USERINFO and FINGER is invented: 1 to 20 seconds, drawn anew.
    static constexpr int kLongestIdleSeconds = 20;

private:
    void Reply(const QString& line, const QString& body);
    // "<CurrentNick> (<CurrentNick>) Idle <k> seconds".
    QString IdleText();

    CommandRoads& commands_;
    const General& general_;
    RandomSource& random_;
    const Clock& clock_;
};
