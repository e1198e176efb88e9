/*
 * Applies single request moves to a pack through the queue table and checks the outcome without
 * any bot text in between. A move may write some of the five request cells, change the Queued flag
 * and free the slot of the automatic requester, and the large test crosses a list of moves with
 * three starting states to catch effects that depend on what came before. The second test covers
 * the one difference tracking makes: ordinary moves write no row when it is off, while the end of
 * a transfer does.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "queues/QueueFixture.h"
#include "queues/RequestMoves.h"

namespace {

using namespace RequestMoves;

// Status, Queued For, Remaining, place and length: the request's five cells of its row. "=" in
// an expectation: as the row showed before the move.
using RequestCells = std::array<QString, 5>;

// A starting state, reached by applying moves in order instead of setting fields, and the cells it
// must show before the move under test is applied.
struct Start {
    const char* name;
    std::vector<RequestMove> moves;
    RequestCells cells;
};

// One move and what it must leave behind. The expectations hold for all three starting states, so
// whatever a move does not touch has to be given as "=" or nullopt.
struct Case {
    const char* name;
    RequestMove move;
    RequestCells cells;
    std::optional<bool> queued;  // nullopt: as before the move
    bool freesSlot;
};

}  // namespace

// Each move from each of three states: the row's eight cells, whether the request is still the
// bot's request under way, and whether its slot of the automatic requester is freed.
TEST(RequestMoves, EachMoveFromEachStateGivesTheRowsEightCells) {
    // QueuedOnBot(3) writes 3 as both place and length, since being last in the queue makes them
    // equal. Receiving() puts both at 0.
    const Start starts[] = {
        {"just sent", {Sent(1)}, {"Unknown", "Unknown", "Unknown", "999", "0"}},
        {"queued on the bot",
         {Sent(0), QueuedOnBot(3)},
         {"Queued on Bot", "Unknown", "Unknown", "3", "3"}},
        {"receiving",
         {Sent(1), Receiving()},
         {"Receiving File", "0 hr 0 min", "0 hr 0 min", "0", "0"}},
    };
    // Sent(1) gives length 0 but Sent(0) gives 999, as the length depends on whether the bot has a
    // free slot. A figure that could not be read is passed as nullopt and leaves its cell alone:
    // Waiting with only "1h" changes the remaining time and nothing else. CancelledBeforeSending
    // writes the same cells for both arguments; only with true, for a full queue, does it also end
    // the request under way, because a locally queued one was never sent.
    const Case cases[] = {
        {"sent to a busy bot",
         Sent(0),
         {"Unknown", "Unknown", "Unknown", "999", "999"},
         true,
         false},
        {"queued locally",
         QueuedLocally(),
         {"Locally Queued", "Unknown", "Unknown", "999", "999"},
         false,
         false},
        {"asked again", AskedAgain(), {"=", "=", "=", "=", "="}, true, false},
        {"shown as queued locally",
         ShownAsQueuedLocally(),
         {"Locally Queued", "Unknown", "Unknown", "=", "="},
         std::nullopt,
         false},
        {"auto-resuming",
         AutoResuming(1),
         {"Auto-Resuming", "Unknown", "Unknown", "999", "0"},
         true,
         false},
        {"queued on the bot",
         QueuedOnBot(5),
         {"Queued on Bot", "=", "=", "5", "5"},
         std::nullopt,
         true},
        {"waiting",
         Waiting(2, 9, QStringLiteral("0h5m"), std::nullopt),
         {"=", "0h5m", "=", "2", "9"},
         std::nullopt,
         false},
        {"waiting, figures unread",
         Waiting(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("1h")),
         {"=", "=", "1h", "=", "="},
         std::nullopt,
         false},
        {"already queued",
         AlreadyQueued(),
         {"Already Queued", "=", "=", "=", "="},
         std::nullopt,
         true},
        {"queue full", QueueFull(20), {"Queue Full", "=", "=", "999", "20"}, true, false},
        {"queue full, size unread",
         QueueFull(std::nullopt),
         {"Queue Full", "=", "=", "999", "="},
         true,
         false},
        {"receiving",
         Receiving(),
         {"Receiving File", "0 hr 0 min", "0 hr 0 min", "0", "0"},
         std::nullopt,
         true},
        {"completed", Completed(), {"Transfer Completed", "=", "=", "=", "="}, false, false},
        {"connection lost",
         ConnectionLost(),
         {"Connection Lost", "=", "=", "=", "="},
         false,
         false},
        {"under the bot's least speed",
         UnderMinSpeed(QStringLiteral("5.0KB/s")),
         {"< 5.0KB/s", "=", "=", "=", "="},
         false,
         true},
        {"timed out", TimedOut(), {"Timeout", "=", "=", "999", "999"}, false, false},
        {"not in a queue", NotInAQueue(), {"Cancelled", "=", "=", "=", "="}, false, false},
        {"removed by the bot",
         RemovedByBot(),
         {"Removed", "Removed", "Removed", "999", "999"},
         false,
         false},
        {"misconfigured",
         Misconfigured(),
         {"Misconfigured", "Unknown", "Unknown", "999", "999"},
         false,
         true},
        {"refused by the bot",
         RefusedByBot(QStringLiteral("Invalid Pack Number, Try Again")),
         {"Refused: Invalid Pack Number, Try Again", "=", "=", "=", "="},
         false,
         true},
        {"offer not taken", OfferNotTaken(), {"Failed", "=", "=", "=", "="}, false, true},
        {"ended after a cancel", EndedAfterCancel(), {"=", "=", "=", "=", "="}, false, false},
        {"timed out after a cancel",
         TimedOutAfterCancel(),
         {"=", "=", "=", "=", "="},
         false,
         false},
        {"removal asked for",
         RemoveRequested(),
         {"Remove Requested", "Unknown", "Unknown", "=", "="},
         std::nullopt,
         false},
        {"cancelled while the queue was full",
         CancelledBeforeSending(true),
         {"Cancelled", "Cancelled", "Cancelled", "=", "="},
         false,
         true},
        {"cancelled while queued locally",
         CancelledBeforeSending(false),
         {"Cancelled", "Cancelled", "Cancelled", "=", "="},
         std::nullopt,
         true},
        {"transfer cancelled",
         TransferCancelled(),
         {"Cancelled", "Cancelled", "Cancelled", "999", "999"},
         std::nullopt,
         true},
        {"transfer ended",
         TransferEnded(QStringLiteral("Failed")),
         {"Failed", "Failed", "Failed", "=", "="},
         std::nullopt,
         true},
        {"file checked",
         FileChecked(QStringLiteral("Corrupt (MD5 mismatch)")),
         {"Corrupt (MD5 mismatch)", "=", "=", "=", "="},
         std::nullopt,
         false},
    };
    for (const Start& start : starts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(start.name) + ", then " + c.name);
            // A new client for each pair, so neither rows nor slots carry over from the pair
            // before.
            QueueFixture fixture;
            QueueTable& table = fixture.client->queueTable;
            const int b = fixture.BotIndex();
            for (const RequestMove& move : start.moves) {
                // Pack 2 has not been requested in the fixture; the first move gives it its row.
                table.Apply(b, 2, move);
            }
            const int row = fixture.Pack(2).QueueRow;
            // 0 would be the header row.
            ASSERT_NE(row, 0);
            // The "=" cells below are filled from start.cells, so these must match the real row
            // first; otherwise a wrong starting state would look like a fault of the move.
            ASSERT_EQ(fixture.QueueRow(row).mid(3),
                      QStringList(start.cells.begin(), start.cells.end()));
            // Read before the move, since nullopt in a case means that the flag must keep this
            // value.
            const bool queuedBefore = fixture.Pack(2).Request.Queued;
            QueueEntry& slot =
                table.Entry(table.FindOrAddQueueEntry(QStringLiteral("XDCC|Bot"), 2));
            // Filled after the starting moves, because some of them free the pack's slot and would
            // undo it. The slot is marked as locally queued and in use, without a retry for a full
            // queue.
            slot = {2, QStringLiteral("XDCC|Bot"), true, false, true};

            table.Apply(b, 2, c.move);
            // Bot, size and file come from the pack and are the same after any of the moves.
            QStringList expected = {"XDCC|Bot", "2K", "two.bin"};
            for (size_t i = 0; i < c.cells.size(); ++i) {
                // From "queued on the bot", a full queue of unread size gives "Queue Full",
                // "Unknown", "Unknown", "999", "3": the 3 is the old length, the rest of the
                // figures and the status are new or unchanged as the case says.
                expected << (c.cells[i] == "=" ? start.cells[i] : c.cells[i]);
            }
            EXPECT_EQ(fixture.QueueRow(row), expected);
            EXPECT_EQ(fixture.Pack(2).Request.Queued, c.queued.value_or(queuedBefore));
            // Checks both directions: a move not meant to free the slot must leave it in use.
            EXPECT_EQ(slot.InUse, !c.freesSlot);
        }
    }
}

// The whole row is written only while queues are tracked; the endings of a transfer write their
// three cells whatever the setting.
TEST(RequestMoves, AnEndingWritesItsCellsEvenWhenQueuesAreNotTracked) {
    QueueFixture fixture;
    fixture.client->general.Settings.trackqueues = 0;
    const int b = fixture.BotIndex();
    fixture.client->queueTable.Apply(b, 2, Sent(1));
    // The move is still applied to the request; only the grid is left out.
    EXPECT_EQ(fixture.Pack(2).QueueRow, 0) << "no row while not tracked";
    // A transfer can end without the pack ever having had a row, so this move must give it one
    // before writing.
    fixture.client->queueTable.Apply(b, 2, TransferEnded(QStringLiteral("Non-Starter")));
    const int row = fixture.Pack(2).QueueRow;
    ASSERT_NE(row, 0);
    // Only the status and the two times are compared, as these are the three cells an ending fills
    // with its text.
    EXPECT_EQ(fixture.QueueRow(row).mid(3, 3),
              (QStringList{"Non-Starter", "Non-Starter", "Non-Starter"}));
}
