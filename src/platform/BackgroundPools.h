#pragma once

#include <QThreadPool>
#include <atomic>
#include <functional>

// The threads that work beside the event loop, owned by the composition root and handed to those
// who give them work. Writes (downloaded blocks, the record's saves) and checks (whole
// files hashed) have pools of their own: a transfer reads and acknowledges no more until its
// block is written, so a write must never wait behind a hash. The checks pool is small, so that
// hashing leaves the CPUs to the event loop and the writes.
//
// Going away (or shut down first), the pools cancel the checks, which stop at their next piece
// and report nothing, and drain the writes: a block handed over is still written and its file
// closed after it, as no write is ever dropped.
class BackgroundPools {
public:
    // Hashes at once: half the CPUs, one at least and two at most, so that hashing never takes
    // the CPU that the event loop and the writes need, nor asks a disk for many files at once.
    static constexpr int kMostCheckThreads = 2;
    // Writes wait for the disk rather than for a CPU: a thread for each file written at once, as
    // many as the CPUs and four at least.
    static constexpr int kLeastWriteThreads = 4;
    // How long the exit waits for the checks to stop and the writes to reach the disk before it
    // says that it is still waiting.
    static constexpr int kExitDeadlineMs = 10000;

    BackgroundPools();
    ~BackgroundPools();
    BackgroundPools(const BackgroundPools&) = delete;
    BackgroundPools& operator=(const BackgroundPools&) = delete;

    void StartWrite(std::function<void()> job);
    void StartCheck(std::function<void()> job);
    int CheckThreads() const { return checks_.maxThreadCount(); }
    // Set once the pools shut down: a check reads it between pieces and stops.
    bool Stopping() const { return stopping_.load(); }

    // Cancels the checks (those not begun are dropped) and waits, within the deadline, for the
    // running ones to stop and for the writes handed over to be done. False when the deadline
    // passed first; the writes still go on, and the destructor waits for them.
    bool Shutdown(int deadlineMs);

private:
    std::atomic<bool> stopping_ = false;
    QThreadPool writes_;
    QThreadPool checks_;
};
