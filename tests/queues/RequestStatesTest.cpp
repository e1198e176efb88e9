#include <gtest/gtest.h>

#include "queues/RequestMoves.h"
#include "queues/RequestStates.h"
#include "support/QtPrinters.h"

namespace {

struct StateCase {
    const char* status;
    bool endedWithoutFile;
};

}  // namespace

// Every state a row can show, and texts that only look like one.
TEST(RequestStates, EachStateIsUnderWayOrEndedWithOrWithoutItsFile) {
    const StateCase cases[] = {
        {"Unknown", false},
        {"Locally Queued", false},
        {"Queued on Bot", false},
        {"Already Queued", false},
        {"Queue Full", false},
        {"Receiving File", false},
        {"Remove Requested", false},
        {"Auto-Resuming", false},
        {"Transfer Completed", false},
        {"Connection Lost", true},
        {"Timeout", true},
        {"Removed", true},
        {"Misconfigured", true},
        {"Cancelled", true},
        {"Non-Starter", true},
        {"Failed", true},
        {"Corrupt (MD5 mismatch)", true},
        {"Corrupt (CRC32 mismatch)", true},
        {"< 5.0KB/s", true},
        {"< ", true},
        {"Refused: Invalid Pack Number, Try Again", true},
        // Not the texts themselves: a state is matched whole and in its own case.
        {"", false},
        {"cancelled", false},
        {"Transfer Completed ", false},
        {"Timeout!", false},
        {"<5.0KB/s", false},
        {" < 5.0KB/s", false},
        {"Refused:Invalid Pack Number", false},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.status);
        const QString status = QString::fromUtf8(c.status);
        EXPECT_EQ(RequestEndedWithoutFile(status), c.endedWithoutFile);
    }
}

// The states the moves write read as the moves are named: a move that ends the request leaves a
// state that says so, one that keeps it going does not.
TEST(RequestStates, TheMovesThatEndARequestLeaveAnEndedState) {
    using namespace RequestMoves;
    struct MoveCase {
        const char* name;
        RequestMove move;
        bool endedWithoutFile;
    };
    const MoveCase cases[] = {
        {"sent", Sent(1), false},
        {"queued locally", QueuedLocally(), false},
        {"auto-resuming", AutoResuming(0), false},
        {"queued on the bot", QueuedOnBot(3), false},
        {"already queued", AlreadyQueued(), false},
        {"queue full", QueueFull(20), false},
        {"receiving", Receiving(), false},
        {"removal asked for", RemoveRequested(), false},
        {"completed", Completed(), false},
        {"connection lost", ConnectionLost(), true},
        {"under the bot's least speed", UnderMinSpeed(QStringLiteral("5.0KB/s")), true},
        {"timed out", TimedOut(), true},
        {"not in a queue", NotInAQueue(), true},
        {"removed by the bot", RemovedByBot(), true},
        {"misconfigured", Misconfigured(), true},
        {"refused by the bot", RefusedByBot(QStringLiteral("Invalid Pack Number")), true},
        {"offer not taken", OfferNotTaken(), true},
        {"cancelled before sending", CancelledBeforeSending(true), true},
        {"transfer cancelled", TransferCancelled(), true},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.move.QueueStatus.has_value());
        EXPECT_EQ(RequestEndedWithoutFile(*c.move.QueueStatus), c.endedWithoutFile);
    }
}
