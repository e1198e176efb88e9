/*
 * Paces lines with a credit in milliseconds, which elapsed time refills and each sent line spends.
 * Send and SendOwn only queue their line and then run one shared loop, which takes the client's
 * own lane before the others'. When credit runs short, the loop arms a one-shot timer whose tick
 * runs it again, or empties both lanes if the link has gone.
 */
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
    // Rounds up: 200 bytes cost 1 token, 201 cost (201 + 199) / 200 = 2. Without the cap at kBurst
    // a very long line would cost more than the credit can ever hold and block its lane forever.
    const qsizetype bytes = WireLine(text).size();
    return static_cast<int>(
        std::min<qsizetype>((bytes + kBytesPerToken - 1) / kBytesPerToken, kBurst));
}

void OutputBucket::Send(const QString& text, const QString& sender) {
    if (!commands_.Connected()) {
        return;
    }
    if (WaitingCount() >= kMostWaiting || SenderFull(sender)) {
        qCDebug(OutputLog) << "Dropped, too many lines wait to be sent:" << text;
        return;
    }
    others_.push_back({text, sender});
    SendWhatTheBucketAllows();
}

void OutputBucket::SendOwn(const QString& text, StillWanted stillWanted) {
    if (!commands_.Connected()) {
        return;
    }
    DropUnwanted();
    // Only others' lines make room, the newest first; if none wait, the own line is still queued
    // beyond the limit.
    if (WaitingCount() >= kMostWaiting && !others_.empty()) {
        others_.pop_back();  // the client's own download outranks what others asked for
    }
    own_.push_back({text, std::move(stillWanted)});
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

// Credit is left as it is, so a reset does not grant a fresh burst.
void OutputBucket::Reset() {
    timer_.stop();
    own_.clear();
    others_.clear();
}

void OutputBucket::Refill() {
    const qint64 now = clock_.MonotonicMs();
    // Idle time saves up at most 3 * 2000 = 6000 ms of credit.
    credit_ = std::min(credit_ + (now - refilledAtMs_), kBurst * kRefillMs);
    refilledAtMs_ = now;
}

void OutputBucket::DropUnwanted() {
    // A line queued without a predicate counts as wanted.
    std::erase_if(own_, [](const OwnLine& line) { return line.Wanted && !line.Wanted(); });
}

bool OutputBucket::SenderFull(const QString& sender) const {
    const auto waiting = std::count_if(others_.begin(), others_.end(), [&](const OthersLine& l) {
        return l.Sender.compare(sender, Qt::CaseInsensitive) == 0;
    });
    return waiting >= kMostWaitingPerSender;
}

const QString* OutputBucket::Next() const {
    if (!own_.empty()) {
        return &own_.front().Text;
    }
    return others_.empty() ? nullptr : &others_.front().Text;
}

void OutputBucket::PopNext() {
    if (!own_.empty()) {
        own_.pop_front();
        return;
    }
    others_.pop_front();
}

void OutputBucket::SendWhatTheBucketAllows() {
    Refill();
    DropUnwanted();
    while (const QString* next = Next()) {
        const qint64 price = Cost(*next) * kRefillMs;
        if (credit_ < price) {
            if (!timer_.isActive()) {
                // With 500 ms of credit, a one-token line waits 2000 - 500 = 1500 ms.
                timer_.start(static_cast<int>(price - credit_));
            }
            return;
        }
        credit_ -= price;
        // Copied first, since PopNext destroys the string that next points to.
        const QString text = *next;
        PopNext();
        commands_.SendServerCommand(text);
        // Sending may end a transfer whose line waits next.
        DropUnwanted();
    }
}
