#pragma once

#include <QDateTime>
#include <QElapsedTimer>

// "Now" for everything that reads the time, so tests can set it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;
    // Milliseconds from some fixed start, never going back: for measuring how long work takes.
    virtual qint64 MonotonicMs() const = 0;
};

class SystemClock final : public Clock {
public:
    SystemClock() { started_.start(); }
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    qint64 MonotonicMs() const override { return started_.elapsed(); }

private:
    QElapsedTimer started_;
};

// A clock that only moves when told to; for tests. Setting the wall clock leaves the monotonic
// one alone, as a clock set back by the user or the network does.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 12, 15), QTime(13, 5, 9)))
        : now_(std::move(start)) {}
    QDateTime Now() const override { return now_; }
    qint64 MonotonicMs() const override { return monotonicMs_; }
    void Set(const QDateTime& now) { now_ = now; }
    void AdvanceMs(qint64 ms) {
        now_ = now_.addMSecs(ms);
        monotonicMs_ += ms;
    }

private:
    QDateTime now_;
    qint64 monotonicMs_ = 1'000'000;
};
