#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

class Clock;
class CommandRoads;

// The road out for lines the client sends without the user's command: CTCP replies, DCC resume
// requests, answers to passive offers and relayed offers. They leave through a token bucket, so
// that nobody can make the client flood itself off the server ("Excess Flood"): a burst of
// kBurst lines, then a token each kRefillMs, a long line costing a token for each kBytesPerToken
// begun. The user's own commands, the paced queue and PONG go their own ways and never wait here.
//
// Inside the bucket the client's own transfers come first: the answers that let a requested
// download begin (its RESUME, its passive answer) have a lane of their own ahead of the lines
// others trigger, so that nobody's queries or offers can delay them past the bot's patience. A
// line of the own lane that its transfer no longer needs is dropped. Others' lines are bounded
// per sender and in all.
class OutputBucket : public QObject {
    Q_OBJECT
public:
    OutputBucket(CommandRoads& commands, const Clock& clock);

    static constexpr int kBurst = 3;
    static constexpr qint64 kRefillMs = 2000;
    static constexpr int kBytesPerToken = 200;
    // More waiting lines than this are dropped: others cannot fill memory through the bucket.
    static constexpr int kMostWaiting = 64;
    // Lines that wait for one sender; more of theirs are dropped.
    static constexpr int kMostWaitingPerSender = 2;

    // Whether an own line is still worth sending when its turn comes.
    using StillWanted = std::function<bool()>;

    // A line that the sender's message made us send: sent now if the bucket allows, else after
    // the lines before it; lines of a connection that is not up are dropped, as on the road at
    // once.
    void Send(const QString& text, const QString& sender);
    // A line of the client's own transfer: ahead of every line others made.
    void SendOwn(const QString& text, StillWanted stillWanted);
    void BucketTimerTick();
    // A new connection starts: what waits belongs to the old one.
    void Reset();

    // Tokens a line costs: one for each kBytesPerToken begun, never more than the burst.
    static int Cost(const QString& text);
    qsizetype WaitingCount() const { return static_cast<qsizetype>(own_.size() + others_.size()); }

private:
    struct OwnLine {
        QString Text;
        StillWanted Wanted;
    };
    struct OthersLine {
        QString Text;
        QString Sender;
    };

    void Refill();
    void DropUnwanted();
    bool SenderFull(const QString& sender) const;
    // The next line to go; empty when nothing waits.
    const QString* Next() const;
    void PopNext();
    void SendWhatTheBucketAllows();

    CommandRoads& commands_;
    const Clock& clock_;
    // Credit in milliseconds of refill: a token is kRefillMs of it.
    qint64 credit_ = kBurst * kRefillMs;
    qint64 refilledAtMs_;
    std::deque<OwnLine> own_;
    std::deque<OthersLine> others_;
    QTimer timer_;
};
