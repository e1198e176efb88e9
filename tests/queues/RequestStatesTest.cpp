#include <gtest/gtest.h>

#include "queues/RequestMoves.h"
#include "queues/RequestStates.h"
#include "support/QtPrinters.h"

namespace {

struct StateCase {
    const char* status;
    bool ended;
    bool endedWithoutFile;
};

}  // namespace

// Every state a row can show, and texts that only look like one.
TEST(RequestStates, EachStateIsUnderWayOrEndedWithOrWithoutItsFile) {
    const StateCase cases[] = {
        {"Unknown", false, false},
        {"Locally Queued", false, false},
        {"Queued on Bot", false, false},
        {"Already Queued", false, false},
        {"Queue Full", false, false},
        {"Receiving File", false, false},
        {"Remove Requested", false, false},
        {"Auto-Resuming", false, false},
        {"Transfer Completed", true, false},
        {"Connection Lost", true, true},
        {"Timeout", true, true},
        {"Removed", true, true},
        {"Misconfigured", true, true},
        {"Cancelled", true, true},
        {"Non-Starter", true, true},
        {"Failed", true, true},
        {"Corrupt (MD5 mismatch)", true, true},
        {"Corrupt (CRC32 mismatch)", true, true},
        {"< 5.0KB/s", true, true},
        {"< ", true, true},
        {"Refused: Invalid Pack Number, Try Again", true, true},
        // Not the texts themselves: a state is matched whole and in its own case.
        {"", false, false},
        {"cancelled", false, false},
        {"Transfer Completed ", false, false},
        {"Timeout!", false, false},
        {"<5.0KB/s", false, false},
        {" < 5.0KB/s", false, false},
        {"Refused:Invalid Pack Number", false, false},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.status);
        const QString status = QString::fromUtf8(c.status);
        EXPECT_EQ(RequestEnded(status), c.ended);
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
        bool ended;
        bool endedWithoutFile;
    };
    const MoveCase cases[] = {
        {"sent", Sent(1), false, false},
        {"queued locally", QueuedLocally(), false, false},
        {"auto-resuming", AutoResuming(0), false, false},
        {"queued on the bot", QueuedOnBot(3), false, false},
        {"already queued", AlreadyQueued(), false, false},
        {"queue full", QueueFull(20), false, false},
        {"receiving", Receiving(), false, false},
        {"removal asked for", RemoveRequested(), false, false},
        {"completed", Completed(), true, false},
        {"connection lost", ConnectionLost(), true, true},
        {"under the bot's least speed", UnderMinSpeed(QStringLiteral("5.0KB/s")), true, true},
        {"timed out", TimedOut(), true, true},
        {"not in a queue", NotInAQueue(), true, true},
        {"removed by the bot", RemovedByBot(), true, true},
        {"misconfigured", Misconfigured(), true, true},
        {"refused by the bot", RefusedByBot(QStringLiteral("Invalid Pack Number")), true, true},
        {"offer not taken", OfferNotTaken(), true, true},
        {"cancelled before sending", CancelledBeforeSending(true), true, true},
        {"transfer cancelled", TransferCancelled(), true, true},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.move.QueueStatus.has_value());
        EXPECT_EQ(RequestEnded(*c.move.QueueStatus), c.ended);
        EXPECT_EQ(RequestEndedWithoutFile(*c.move.QueueStatus), c.endedWithoutFile);
    }
}
