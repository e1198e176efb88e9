#pragma once

#include <QString>
#include <QStringList>
#include <cerrno>
#include <functional>
#include <mutex>

// The file system steps a test watches, in the order they are taken, whatever file they are
// for. The steps that can fail are counted from 0; the one numbered at FailAt fails instead (as
// an input/output error), and after each step taken a test may act (a child process kills
// itself there). Steps may be taken on a writer's thread.
class StepLog {
public:
    // Starts counting anew: the log is emptied, and the step numbered failAt will fail.
    void Begin(int failAt = -1) {
        const std::lock_guard lock(mutex_);
        log_.clear();
        failed_.clear();
        taken_ = 0;
        failAt_ = failAt;
    }
    // Runs a step that can fail: the call, or the failure it is to be, with errno set.
    template <typename Call, typename Result>
    Result Take(const QString& step, Call call, Result failure) {
        int number = 0;
        {
            const std::lock_guard lock(mutex_);
            log_.push_back(step);
            number = taken_++;
            if (number == failAt_) {
                failed_.push_back(step);
                errno = EIO;
                return failure;
            }
        }
        const Result result = call();
        const int error = errno;
        if (afterStep) {
            afterStep(number);
        }
        errno = error;
        return result;
    }
    // A step that cannot fail.
    void Note(const QString& step) {
        const std::lock_guard lock(mutex_);
        log_.push_back(step);
    }
    QStringList Log() const {
        const std::lock_guard lock(mutex_);
        return log_;
    }
    QStringList Failed() const {
        const std::lock_guard lock(mutex_);
        return failed_;
    }
    // How many steps that can fail were taken.
    int Taken() const {
        const std::lock_guard lock(mutex_);
        return taken_;
    }

    // Called after each step that can fail, with its number.
    std::function<void(int)> afterStep;

private:
    mutable std::mutex mutex_;
    QStringList log_;
    QStringList failed_;
    int taken_ = 0;
    int failAt_ = -1;
};
