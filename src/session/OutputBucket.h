#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>

class Clock;
class CommandRoads;

// The road out for lines that others make the client send: CTCP replies, DCC resume requests,
// answers to passive offers and relayed offers. They leave through a token bucket, so that
// nobody can make the client flood itself off the server ("Excess Flood"): a burst of kBurst
// lines, then a token each kRefillMs, a long line costing a token for each kBytesPerToken begun.
// The user's own commands, the paced queue and PONG go their own ways and never wait here.
class OutputBucket : public QObject {
    Q_OBJECT
public:
    OutputBucket(CommandRoads& commands, const Clock& clock);

    static constexpr int kBurst = 3;
    static constexpr qint64 kRefillMs = 2000;
    static constexpr int kBytesPerToken = 200;
    // More waiting lines than this are dropped: others cannot fill memory through the bucket.
    static constexpr int kMostWaiting = 64;

    // Sends the line now if the bucket allows, else after the lines before it; lines of a
    // connection that is not up are dropped, as on the road at once.
    void Send(const QString& text);
    void BucketTimerTick();
    // A new connection starts: what waits belongs to the old one.
    void Reset();

    // Tokens a line costs: one for each kBytesPerToken begun, never more than the burst.
    static int Cost(const QString& text);
    qsizetype WaitingCount() const { return static_cast<qsizetype>(waiting_.size()); }

private:
    void Refill();
    void SendWhatTheBucketAllows();

    CommandRoads& commands_;
    const Clock& clock_;
    // Credit in milliseconds of refill: a token is kRefillMs of it.
    qint64 credit_ = kBurst * kRefillMs;
    qint64 refilledAtMs_;
    std::deque<QString> waiting_;
    QTimer timer_;
};
