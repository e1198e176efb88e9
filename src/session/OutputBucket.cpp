#include "session/OutputBucket.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "session/CommandRoads.h"
#include "session/OutputLog.h"

OutputBucket::OutputBucket(CommandRoads& commands, const Clock& clock)
    : commands_(commands), clock_(clock), refilledAtMs_(clock.MonotonicMs()) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &OutputBucket::BucketTimerTick);
}

int OutputBucket::Cost(const QString& text) {
    const qsizetype bytes = WireLine(text).size();
    return static_cast<int>(
        std::min<qsizetype>((bytes + kBytesPerToken - 1) / kBytesPerToken, kBurst));
}

void OutputBucket::Send(const QString& text) {
    if (!commands_.Connected()) {
        return;
    }
    if (waiting_.size() >= static_cast<size_t>(kMostWaiting)) {
        qCDebug(OutputLog) << "Dropped, too many lines wait to be sent:" << text;
        return;
    }
    waiting_.push_back(text);
    SendWhatTheBucketAllows();
}

void OutputBucket::BucketTimerTick() {
    timer_.stop();
    if (!commands_.Connected()) {
        Reset();  // they belonged to the connection that ended
        return;
    }
    SendWhatTheBucketAllows();
}

void OutputBucket::Reset() {
    timer_.stop();
    waiting_.clear();
}

void OutputBucket::Refill() {
    const qint64 now = clock_.MonotonicMs();
    credit_ = std::min(credit_ + (now - refilledAtMs_), kBurst * kRefillMs);
    refilledAtMs_ = now;
}

void OutputBucket::SendWhatTheBucketAllows() {
    Refill();
    while (!waiting_.empty()) {
        const qint64 price = Cost(waiting_.front()) * kRefillMs;
        if (credit_ < price) {
            if (!timer_.isActive()) {
                timer_.start(static_cast<int>(price - credit_));
            }
            return;
        }
        credit_ -= price;
        const QString text = waiting_.front();
        waiting_.pop_front();
        commands_.SendServerCommand(text);
    }
}
