/*
 * Runs writes and checks on separate thread pools and stops both under one shared deadline.
 */
#include "platform/BackgroundPools.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtGlobal>
#include <algorithm>

BackgroundPools::BackgroundPools() {
    // With 8 CPUs this gives 8 write threads and 2 check threads; with 2 CPUs, 4 and 1.
    writes_.setMaxThreadCount(std::max(kLeastWriteThreads, QThread::idealThreadCount()));
    checks_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, kMostCheckThreads));
}

BackgroundPools::~BackgroundPools() {
    if (!Shutdown(kExitDeadlineMs)) {
        qWarning("Still writing downloaded data to the disk; waiting for it before leaving");
    }
}

void BackgroundPools::StartWrite(std::function<void()> job) {
    writes_.start(std::move(job));
}

void BackgroundPools::StartCheck(std::function<void()> job) {
    checks_.start(std::move(job));
}

bool BackgroundPools::Shutdown(int deadlineMs) {
    stopping_ = true;
    // Nobody waits for a check any more: one not begun is dropped, a running one stops at its
    // next piece.
    checks_.clear();
    // Both waits share one deadline: if the checks take 3000 of 10000 ms, the writes get about
    // 7000.
    const QDeadlineTimer deadline(deadlineMs);
    const bool checksStopped = checks_.waitForDone(static_cast<int>(deadline.remainingTime()));
    const bool writesDone = writes_.waitForDone(static_cast<int>(deadline.remainingTime()));
    return checksStopped && writesDone;
}
