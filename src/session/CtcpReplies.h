#pragma once

#include <QString>
#include <deque>

class Clock;
class OutputBucket;
class RandomSource;
struct General;

// Answers to CTCP queries, each a NOTICE to the query's sender through the output bucket, so
// that replies are lost while not connected. Others decide how many queries come: at most
// kMostPerSender replies a minute go to one sender and kMostInAll in all, the rest are dropped
// (debug log). A query sent to a channel, which every client in it would answer at once, is
// answered only for VERSION and PING.
class CtcpReplies {
public:
    CtcpReplies(OutputBucket& output, const General& general, RandomSource& random,
                const Clock& clock);

    static constexpr int kMostPerSender = 2;
    static constexpr int kMostInAll = 6;
    static constexpr qint64 kLimitWindowMs = 60000;

    void ReplyCtcpVersion(const QString& line);
    void ReplyCtcpFinger(const QString& line);
    void ReplyCtcpUserinfo(const QString& line);
    void ReplyCtcpTime(const QString& line);
    void ReplyCtcpPing(const QString& line);

    // The idle time reported by USERINFO and FINGER is invented: 1 to 20 seconds, drawn anew.
    static constexpr int kLongestIdleSeconds = 20;

private:
    enum class ToChannel { Answered, Ignored };
    // Sends the reply unless a limit says no; the body is made only for a reply that goes.
    template <typename Body>
    void Reply(const QString& line, ToChannel toChannel, Body body);
    // Whether a reply to the nick is within the limits; counts it when it is.
    bool WithinLimits(const QString& nick, const QString& line);
    // "<CurrentNick> (<CurrentNick>) Idle <k> seconds".
    QString IdleText();

    struct Answered {
        qint64 atMs;
        QString nick;
    };

    OutputBucket& output_;
    const General& general_;
    RandomSource& random_;
    const Clock& clock_;
    // Replies of the last minute, oldest first.
    std::deque<Answered> answered_;
};
