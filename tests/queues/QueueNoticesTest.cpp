/*
 * Plays the notices of XDCC bots into a connected client and checks how the request under way for
 * a pack changes. A double-click on an offers row starts a request; a notice from the bot is then
 * read and moves the pack's request state, its row in the queues grid and, for some notices, the
 * slot of the automatic requester. These three are checked side by side, because a notice may
 * change one and leave another. Order matters: a notice applies to a request still marked as
 * queued, so one that settles it makes later ones miss. The last test replays recorded
 * conversations instead of single lines.
 */
#include "queues/QueueFixture.h"
#include "queues/RequestStates.h"
#include "support/Transcript.h"

namespace {

// The request state of a pack as one text: status | place | length | queued for | remaining |
// under way.
QString StateOf(const PackEntry& pack) {
    // The last field is the Queued flag and says whether the request is still under way, not where
    // it waits: a pack being received reads "queued" too. A request just sent to a bot with a free
    // slot reads "Unknown | 999 | 0 | Unknown | Unknown | queued".
    return QStringList{pack.Request.QueueStatus,
                       QString::number(pack.Request.QueuePlace),
                       QString::number(pack.Request.QueueLength),
                       pack.Request.QueuedFor,
                       pack.Request.Remaining,
                       pack.Request.Queued ? "queued" : "settled"}
        .join(" | ");
}

}  // namespace

class QueueNoticesTest : public QueueFixture {
public:
    void TestBody() override {}
};

// Each notice as the first texts read it and as the real bots word it, on a request just sent or,
// where a case says so, on one in another state.
TEST_F(QueueNoticesTest, NoticesOfEveryBotMoveTheRequestState) {
    // One notice and its outcome. The label in who is used only in failure messages; state is the
    // full text of StateOf after the notice. freesTheSlot is compared in both directions, so a
    // case that leaves it out also demands that the slot stays in use.
    struct Case {
        const char* who;
        QString text;
        QString state;
        bool freesTheSlot = false;
        QString from = {};  // the status before the notice; empty for a request just sent
    };
    // Receiving a file overwrites both time fields with this text and sets place and length to 0,
    // so those cases end the same whatever the wording of the notice.
    const QString t = QStringLiteral("0 hr 0 min");
    // Place 999 and length 0 are what a request just sent holds, so a case still showing them
    // expects those figures to be untouched. The position of an "Added you" notice is read up to
    // the full stop after it: "position 7." gives 7 and 7, while "position 7" at the end of the
    // line gives 0 and 0, though the request still counts as queued on the bot. Matching is by
    // case, so "sending you" in small letters moves nothing. A reminder changes figures and times
    // but keeps the status, hence "Unknown" beside place 3 of 12.
    const Case cases[] = {
        // Added to the main queue
        {"classic",
         "*** All Slots Full, Added you to the main queue in position 7. To Remove yourself",
         "Queued on Bot | 7 | 7 | Unknown | Unknown | queued", true},
        {"classic", "*** All Slots Full, Added you to the main queue in position 7",
         "Queued on Bot | 0 | 0 | Unknown | Unknown | queued", true},
        {"iroffer",
         "** All Slots Full, Added you to the main queue in position 1. To Remove youself at a "
         "later time type \"/msg XDCC|Lab1 xdcc remove\".",
         "Queued on Bot | 1 | 1 | Unknown | Unknown | queued", true},
        {"iroffer",
         "** You can only have 1 transfer at a time, Added you to the main queue in position 1.",
         "Queued on Bot | 1 | 1 | Unknown | Unknown | queued", true},
        {"dinoex",
         "** All Slots Full, Added you to the main queue for pack 1 (\"lab-1KiB.bin\") in "
         "position 2. To Remove yourself at a later time type \"/MSG XDCC|Dino XDCC REMOVE 1\".",
         "Queued on Bot | 2 | 2 | Unknown | Unknown | queued", true},
        {"dinoex",
         "** You can only have 1 transfer at a time, Added you to the main queue for pack 2 "
         "(\"lab-600KiB.bin\") in position 1. To Remove yourself",
         "Queued on Bot | 1 | 1 | Unknown | Unknown | queued", true},
        {"dinoex, a file named so",
         "** All Slots Full, Added you to the main queue for pack 1 (\"in position 9.bin\") in "
         "position 2. To Remove yourself",
         "Queued on Bot | 2 | 2 | Unknown | Unknown | queued", true},
        // Queued for a time
        {"classic",
         "You have been queued for 1 hr 5 min, currently in main queue position 3 of 12. "
         "Estimated remaining time is 2 hr 10 min or less.",
         "Unknown | 3 | 12 | 1 hr 5 min | 2 hr 10 min | queued"},
        {"classic without its remaining phrase",
         "You have been queued for 1 hr 5 min, currently in main queue position 3 of 12. 2 hr or "
         "less.",
         "Unknown | 3 | 12 | 1 hr 5 min | Unknown | queued"},
        {"iroffer",
         "Queued 0h1m for \"lab-1KiB.bin\", in position 2 of 2. 0h17m or more remaining.",
         "Unknown | 2 | 2 | 0h1m | 0h17m | queued"},
        {"dinoex",
         "Queued 0h0m for \"lab-1KiB.bin\", in position 2 of 3. 99h59m or more remaining. (at "
         "11:52)",
         "Unknown | 2 | 3 | 0h0m | 99h59m | queued"},
        {"dinoex",
         "Queued 0h1m for \"x.bin\", in position 2 of 2. 0h17m or less remaining. (at 12:00)",
         "Unknown | 2 | 2 | 0h1m | 0h17m | queued"},
        // Transfer completed, only for a pack being received: a late report of the pack before
        // leaves a new
        // request waiting for its own.
        {"classic", "*** Transfer Completed (1 KB, 0.001 sec)",
         "Transfer Completed | 999 | 0 | Unknown | Unknown | settled", false, "Receiving File"},
        {"dinoex", "** Transfer Completed (1 kB, 0.001 sec, 1000.0 kB/sec, md5sum: cec3)",
         "Transfer Completed | 999 | 0 | Unknown | Unknown | settled", false, "Receiving File"},
        {"iroffer, the pack before", "** Transfer Completed (600 KB, 0.001 sec)",
         "Unknown | 999 | 0 | Unknown | Unknown | queued"},
        {"dinoex, the pack before", "** Transfer Completed (600 kB, 0.048 sec, md5sum: 9ef3)",
         "Queued on Bot | 999 | 0 | Unknown | Unknown | queued", false, "Queued on Bot"},
        // Sending you
        {"classic", "** Sending You Your Queued Pack Which Is 600KB. (Resume Supported)",
         "Receiving File | 0 | 0 | " + t + " | " + t + " | queued", true},
        {"iroffer", "** Sending you pack #1 (\"lab-1KiB.bin\"), which is 1KB (resume supported)",
         "Receiving File | 0 | 0 | " + t + " | " + t + " | queued", true},
        {"dinoex",
         "** Sending you queued pack #2 (\"lab-600KiB.bin\"), which is 600KB. (resume supported)",
         "Receiving File | 0 | 0 | " + t + " | " + t + " | queued", true},
        {"other capitals", "sending you your queued pack",
         "Unknown | 999 | 0 | Unknown | Unknown | queued"},
        // Already queued
        {"both", "** All Slots Full, Denied, You already have that item queued.",
         "Already Queued | 999 | 0 | Unknown | Unknown | queued", true},
        // Main queue full
        {"classic", "*** All Slots Full, Main queue of size 10 is Full, Try Again Later",
         "Queue Full | 999 | 10 | Unknown | Unknown | queued"},
        {"iroffer", "** All Slots Full, Main queue of size 2 is Full, Try Again Later",
         "Queue Full | 999 | 2 | Unknown | Unknown | queued"},
        {"dinoex",
         "** You can only have 1 transfer at a time, Main queue of size 3 is Full, Try Again Later",
         "Queue Full | 999 | 3 | Unknown | Unknown | queued"},
        // Connection lost
        {"classic", "*** Closing Connection: Connection Lost (Connection reset by peer)",
         "Connection Lost | 999 | 0 | Unknown | Unknown | settled"},
        {"iroffer", "** Closing Connection: Unable to transfer data (Connection reset by peer)",
         "Connection Lost | 999 | 0 | Unknown | Unknown | settled"},
        // Under the minimum speed
        {"classic",
         "*** Closing Connection: Under Min Speed Requirement, 5.3K/sec is less than 20.0K/sec",
         "< 20.0K/sec | 999 | 0 | Unknown | Unknown | settled", true},
        {"iroffer",
         "** Closing Connection: Under Min Speed Requirement, 5.3K/sec is less than 20.0K/sec",
         "< 20.0K/sec | 999 | 0 | Unknown | Unknown | settled", true},
        {"classic, cut short", "*** Closing Connection: Under Min Speed Requirement",
         "< %error% | 999 | 0 | Unknown | Unknown | settled", true},
        // DCC time-out
        {"both", "** Closing Connection: DCC Timeout (180 Sec Timeout)",
         "Timeout | 999 | 999 | Unknown | Unknown | settled"},
        // Not in a queue
        {"both", "You Don't Appear To Be In A Queue",
         "Cancelled | 999 | 0 | Unknown | Unknown | settled"},
        // Removed from the queue
        {"both", "Removed you from the queue for \"lab-1KiB.bin\", you waited 1 minute.",
         "Removed | 999 | 999 | Removed | Removed | settled"},
        {"dinoex", "** Removed From Queue: You are no longer on a known channel",
         "Removed | 999 | 999 | Removed | Removed | settled"},
        // Must be on a known channel
        {"both", "** XDCC SEND denied, you must be on a known channel to request a pack",
         "Misconfigured | 999 | 999 | Unknown | Unknown | settled", true},
        // Refused: the request just sent, in the bot's words. A denial of the bot's list, its
        // info or a resume is not of the pack, nor one after the bot has queued it.
        {"both", "** Invalid Pack Number, Try Again",
         "Refused: Invalid Pack Number, Try Again | 999 | 0 | Unknown | Unknown | settled", true},
        {"dinoex", "** XDCC SEND denied, this pack is locked",
         "Refused: XDCC SEND denied, this pack is locked | 999 | 0 | Unknown | Unknown | settled",
         true},
        {"dinoex", "** XDCC SEND denied, owner of this bot is not online",
         "Refused: XDCC SEND denied, owner of this bot is not online | 999 | 0 | Unknown | Unknown "
         "| "
         "settled",
         true},
        {"iroffer, its list", "XDCC LIST Denied. You must be on a known channel to request a list",
         "Unknown | 999 | 0 | Unknown | Unknown | queued"},
        {"dinoex, its info", "** XDCC INFO denied, disabled by configuration",
         "Unknown | 999 | 0 | Unknown | Unknown | queued"},
        {"dinoex, a resume", "DCC Resume Denied, unable to find transfer",
         "Unknown | 999 | 0 | Unknown | Unknown | queued"},
        {"both, once queued there", "** Invalid Pack Number, Try Again",
         "Queued on Bot | 999 | 0 | Unknown | Unknown | queued", false, "Queued on Bot"},
        // Several notices in one line, in the table's order: the completion settles the request,
        // so "Sending You" finds none under way.
        {"two", "** Sending You Your Queued Pack *** Transfer Completed",
         "Transfer Completed | 999 | 0 | Unknown | Unknown | settled", false, "Receiving File"},
        {"two",
         "*** All Slots Full, Added you to the main queue in position 3. *** All Slots "
         "Full, Main queue of size 4 is Full",
         "Queue Full | 999 | 4 | Unknown | Unknown | queued"},
    };
    // Each case gets a client of its own, because a notice leaves its mark on the log, the grid,
    // the slot and the pack. The constructor does all the setting up, so an object built here
    // outside the test runner is ready to use.
    for (const Case& c : cases) {
        QueueNoticesTest fresh;
        // The first request of a fresh client takes row 1 of the queues grid, which is why the row
        // check below can use a fixed number.
        fresh.Request(1);
        if (!c.from.isEmpty()) {
            fresh.Pack(1).Request.QueueStatus = c.from;
            // The status was written straight into the pack, which does not touch the grid.
            // Without this call a case whose notice changes nothing, such as a refusal after
            // "Queued on Bot", would still show "Unknown" in the row and fail the row check.
            fresh.client->queueTable.UpdateQueueRow(fresh.BotIndex(), 1);
        }
        // A slot of the request's, as a full queue leaves it.
        QueueEntry& slot = fresh.client->queueTable.Entry(0);
        // The three flags are, in order, LocallyQueued, QueueFullRetry and InUse. The slot names
        // pack 1 of this bot, the pack just requested, so a notice that ends the waiting has a
        // matching slot to free.
        slot = QueueEntry{1, QStringLiteral("XDCC|Bot"), false, true, true};
        fresh.FromBot(c.text);
        EXPECT_EQ(StateOf(fresh.Pack(1)), c.state) << c.who << ": " << c.text;
        // Cell 3 is the status. The row's cells are the bot, size, file, status, queued for,
        // remaining, place and length.
        EXPECT_EQ(fresh.QueueRow(1)[3], fresh.Pack(1).Request.QueueStatus) << "the row follows";
        // InUse is read through the reference taken before the notice, so this shows what the
        // notice did to that very slot. In the line with both "Added you" and "Main queue of size
        // 4 is Full", the second notice has the last word and the slot ends in use.
        EXPECT_EQ(!slot.InUse, c.freesTheSlot) << c.who << ": " << c.text;
    }
}

// Follows one slot through its life: a full queue takes it so that the request can be repeated,
// and the bot's acceptance gives it back.
TEST_F(QueueNoticesTest, AQueueFullRequestWaitsInTheTableAndIsReleasedWhenQueued) {
    Request(1);
    FromBot("** All Slots Full, Main queue of size 2 is Full, Try Again Later");
    // The table of a new client has the single free slot 0, so the retry lands there.
    const QueueEntry& slot = client->queueTable.Entry(0);
    EXPECT_TRUE(slot.InUse);
    EXPECT_TRUE(slot.QueueFullRetry);
    // The request did reach the bot and was turned away there, which is a different kind of
    // waiting from one held back on this side.
    EXPECT_FALSE(slot.LocallyQueued);
    EXPECT_EQ(slot.PackNumber, 1);
    EXPECT_EQ(slot.BotNick, "XDCC|Bot");
    FromBot("** All Slots Full, Added you to the main queue in position 2.");
    EXPECT_FALSE(slot.InUse) << "queued on the bot: the retry is over";

    // With automatic requesting on, a second pack of a busy bot would be queued locally. Turning
    // it off makes the client turn the request down and say so in the log, which shows that the
    // bot still counts as busy.
    client->general.Settings.autorequest = 0;
    Request(2);  // a new request: pack 1 is still queued on the bot, so this is refused
    EXPECT_EQ(LastLog(), "Ignoring. Already requested a pack from XDCC|Bot");
}

// iroffer-dinoex's minute reminder of the queue can follow its "Sending you" notice.
TEST_F(QueueNoticesTest, AQueueReminderAfterTheSendingBeganLeavesTheRowAlone) {
    // Pack 2 is requested first, so its number and its grid row differ. The row checks below
    // therefore go through QueueRow instead of the pack number.
    Request(2);
    FromBot("** Sending you queued pack #2 (\"two.bin\"), which is 1KB. (resume supported)");
    // Kept as a snapshot so that the check after the reminder covers all six fields at once.
    const QString sending = StateOf(Pack(2));
    ASSERT_TRUE(sending.startsWith("Receiving File | 0 | 0 | 0 hr 0 min")) << sending;
    // For a waiting request this text would write place 1, length 1 and new times. Here it must be
    // ignored, or a running download would look queued again.
    FromBot("Queued 0h0m for \"two.bin\", in position 1 of 1. 0h0m or more remaining.");
    EXPECT_EQ(StateOf(Pack(2)), sending);
    // Cells 4 and 6 are the queued-for time and the place; the grid is read as well because it
    // holds its own copy of the figures.
    EXPECT_EQ(QueueRow(Pack(2).QueueRow)[4], "0 hr 0 min");
    EXPECT_EQ(QueueRow(Pack(2).QueueRow)[6], "0");
}

// A download the user cancelled keeps its status when the bot then reports the connection.
TEST_F(QueueNoticesTest, CancelledSurvivesConnectionLostAndDccTimeout) {
    Request(1);
    FromBot("** Sending you pack #1 (\"one.bin\"), which is 1KB (resume supported)");
    // Only the pack changes here. The grid is left at "Receiving File" on purpose, which lets the
    // checks below tell whether a notice rewrites the row.
    Pack(1).Request.QueueStatus = QueueStatuses::Cancelled;  // as the download window would
    FromBot("** Closing Connection: Connection Lost");
    // The lost connection still settles the request, so the bot is free for another one, but the
    // status and the figures stay as they were.
    EXPECT_EQ(StateOf(Pack(1)), "Cancelled | 0 | 0 | 0 hr 0 min | 0 hr 0 min | settled");
    EXPECT_EQ(QueueRow(1)[3], "Receiving File") << "the row is not rewritten";

    // The first notice has settled the request, and a notice finds its pack by this flag. Without
    // setting it again the time-out would have no request to apply to.
    Pack(1).Request.Queued = true;
    FromBot("** Closing Connection: DCC Timeout (180 Sec Timeout)");
    // After a cancel the time-out keeps the status and both times, yet sets place and length to
    // 999 in the pack. The row is not written, so the pack and the grid differ from here on.
    EXPECT_EQ(StateOf(Pack(1)), "Cancelled | 999 | 999 | 0 hr 0 min | 0 hr 0 min | settled");
    EXPECT_EQ(QueueRow(1)[6], "0") << "the grid keeps the old figures";
}

// Covers the same kind of denial at three moments: with no request known, right after a request,
// and after the bot has queued the pack.
TEST_F(QueueNoticesTest, ADenialMarksABotWithoutARequestAsRequested) {
    const QString denial = QStringLiteral(
        "** All Slots Full, Denied, You already have 1 items queued, Try Again Later");
    // Messages of a bot are logged once it is marked as requested, so the mark must be off at the
    // start for the next checks to mean anything.
    ASSERT_FALSE(Bot().Requested);
    FromBot(denial);
    EXPECT_TRUE(Bot().Requested);
    // The decision to log falls before the denial sets the mark, so the denial itself is missing
    // from the log and the following notice is the first to appear.
    EXPECT_NE(LastLog(), "XDCC|Bot: " + denial) << "logged only from the next line on";
    FromBot(QStringLiteral("You Don't Appear To Be In A Queue"));
    EXPECT_EQ(LastLog(), "XDCC|Bot: You Don't Appear To Be In A Queue");

    const QString held = QStringLiteral(
        "** You can only have 1 transfer at a time, Denied, You already have 1 items queued, Try "
        "Again Later");
    // The mark alone does not block a request: no pack is queued yet, so this one goes to the bot.
    Request(1);
    FromBot(held);
    // The leading asterisks are cut off and the rest of the notice is kept as the status. The
    // figures stay at 999 and 0, as the request was sent with them.
    EXPECT_EQ(StateOf(Pack(1)),
              "Refused: You can only have 1 transfer at a time, Denied, You already have 1 items "
              "queued, "
              "Try Again Later | 999 | 0 | Unknown | Unknown | settled")
        << "the request just sent is refused, in the bot's words";

    // Possible only because the refusal settled pack 1; otherwise the bot would still have a
    // request under way.
    Request(2);
    FromBot(
        QStringLiteral("** All Slots Full, Added you to the main queue for pack 2 (\"two.bin\") "
                       "in position 2. To Remove yourself at a later time type \"/MSG "
                       "XDCC|Bot XDCC REMOVE\"."));
    const QString before = StateOf(Pack(2));
    // Same words as before, but the status is now "Queued on Bot" instead of "Unknown", so the
    // denial cannot be meant for this request.
    FromBot(held);
    EXPECT_EQ(StateOf(Pack(2)), before) << "a request the bot has answered is not the one denied";
}

// Untracked queues keep no rows, yet a refused request must not hold the bot's later ones.
TEST_F(QueueNoticesTest, ARefusalEndsTheRequestWhateverTheTracking) {
    // Set before the request, so the whole exchange runs untracked.
    client->general.Settings.trackqueues = 0;
    Request(1);
    ASSERT_TRUE(Pack(1).Request.Queued);
    FromBot(QStringLiteral("** Invalid Pack Number, Try Again"));
    // If the flag stayed set, the bot would count as busy and the request for pack 2 below would
    // not be sent.
    EXPECT_FALSE(Pack(1).Request.Queued);
    // Drops the line for pack 1, so the check that follows sees only what the second request
    // sends.
    client.TakeSent();
    Request(2);
    // Proves by the line sent, not just by the flag, that the bot is free again. The filter leaves
    // out anything that is not a pack request.
    EXPECT_EQ(client.TakeSentOnceTheBucketEmpties().filter("xdcc send"),
              QStringList{"privmsg XDCC|Bot :xdcc send #2"});
    FromBot(QStringLiteral("** Closing Connection: Connection Lost"));
    // While queues are tracked this notice would settle the request. A refusal is the exception
    // because it must free the bot in either setting.
    EXPECT_TRUE(Pack(2).Request.Queued) << "the other notices move nothing untracked";
}

TEST_F(QueueNoticesTest, MessagesOfRequestedBotsAreLoggedButNotTheirDccOffers) {
    FromBot(QStringLiteral("hello before any request"));
    // The log holds other lines by now, so the check is that the last one is not this message.
    EXPECT_NE(LastLog(), "XDCC|Bot: hello before any request");
    Request(1);
    FromBot(QStringLiteral("a plain word"));
    EXPECT_EQ(LastLog(), "XDCC|Bot: a plain word");
    // The number of lines is compared instead of the last line, since an unwanted entry with other
    // wording would also count as a failure.
    const qsizetype logged = client->view.LogList.Count();
    // The second command is in small letters to show that the DCC test ignores case.
    for (const char* dcc : {"DCC SEND one.bin 2130706433 41000 1024", "dcc accept one.bin 1 2"}) {
        // Character 1 on both sides makes the message a CTCP one, the form in which DCC commands
        // travel inside a PRIVMSG.
        client.Feed(QStringLiteral(":XDCC|Bot!~bot@127.0.0.1 PRIVMSG Tester :") + QChar(1) +
                    QLatin1String(dcc) + QChar(1));
    }
    EXPECT_EQ(client->view.LogList.Count(), logged) << "DCC lines, in any case";

    // Without queue tracking the messages are still logged, and nothing else happens.
    client->general.Settings.trackqueues = 0;
    FromBot(QStringLiteral("** Transfer Completed"));
    EXPECT_EQ(LastLog(), "XDCC|Bot: ** Transfer Completed");
    EXPECT_EQ(Pack(1).Request.QueueStatus, "Unknown");
}

// The notices one queued person got from each real bot, in the order they came.
TEST(QueueNoticesFromRealBots, ARequestFollowsTheBotsNotices) {
    // A recording, the bot in it, and the state expected after each of that bot's notices, cut to
    // status, place and length. One entry stands for one notice, so a notice that changes nothing
    // repeats the entry before it.
    struct Case {
        QString transcript;
        QString bot;
        QStringList states;
    };
    // A reminder of the queue alters the figures but not the status: "Already Queued | 1 | 1"
    // becomes "Already Queued | 1 | 2" when someone else joins the queue. Once "Cancelled" has
    // settled the request of the second recording, the remaining notices leave it as it is.
    const Case cases[] = {
        {"05-queue-Lab1.txt",
         "XDCC|Lab1",
         {"Queued on Bot | 1 | 1", "Already Queued | 1 | 1", "Already Queued | 1 | 1",
          "Already Queued | 1 | 2", "Removed | 999 | 999", "Removed | 999 | 999"}},
        // B's "xdcc remove 3", a pack it had not queued, is answered "You Don't Appear To Be In
        // A Queue", which settles the request: a notice applies to the request under way.
        {"20-dinoex-07-queue.txt",
         "XDCC|Dino",
         {"Queued on Bot | 2 | 2", "Already Queued | 2 | 2", "Already Queued | 2 | 2",
          "Already Queued | 2 | 3", "Already Queued | 2 | 3", "Already Queued | 2 | 3",
          "Cancelled | 2 | 3", "Cancelled | 2 | 3", "Cancelled | 2 | 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transcript.toStdString());
        // The shared fixture is not used because nick, bot and sender address must all agree with
        // the recording.
        TestClient queueB;
        TestProfile profile;
        profile.nick = QStringLiteral("QueueB");
        ApplyTestProfile(*queueB, profile);
        queueB->general.Settings.trackqueues = 1;
        queueB.ConnectAndRegister();
        // The 353 reply lists the nicks of a channel; it puts the bot on #lab before its list
        // arrives.
        queueB.Feed(QStringLiteral(":irc.test 353 QueueB = #lab :") + c.bot);
        // The list comes from the bot as the transcript names it: another user@host is not the
        // bot.
        const QStringList lines = ServerLinesOf(c.transcript, QStringLiteral("B"));
        // The exclamation mark ends the nick, so a longer nick that merely begins with the bot's
        // name does not match.
        const auto first = std::find_if(lines.begin(), lines.end(), [&c](const QString& line) {
            return line.startsWith(":" + c.bot + "!");
        });
        // The iterator is dereferenced next, so a recording without a line from the bot has to
        // stop the test here.
        ASSERT_NE(first, lines.end());
        // The first word of the line is the sender with its colon, in the form ":nick!user@host".
        // Putting it before the list lines below gives them the same sender as the recorded
        // notices.
        const QString from = first->section(QLatin1Char(' '), 0, 0) + " NOTICE QueueB :";
        // The shortest list that offers pack 1: slots, request method, one pack and the closing
        // total. No slot is open, as for a person who is about to be queued.
        for (const QString& text :
             {QStringLiteral("** 5 packs **  0 of 1 slot open"),
              QStringLiteral("** To request a file, type \"/msg x\" **"),
              QStringLiteral("#1 0x [  1K] lab-1KiB.bin"), QStringLiteral("Total Offered: 1 KB")}) {
            queueB.Feed(from + text);
        }
        // Row 0 is the header, so row 1 is the only pack, and the double-click starts the request
        // the recorded notices will answer.
        queueB->view.msgOffers.DoubleClickRow(1);
        const int b = FindBot(queueB->tables.BotTable, c.bot);
        // Index 0 stands for no bot found; going on with it would read the wrong entry.
        ASSERT_NE(b, 0);
        QStringList states;
        for (const QString& line : lines) {
            // Keeps only notices from this bot to this nick. Other server lines in the recording
            // would add entries to the list of states.
            if (!line.startsWith(":" + c.bot + "!") || !line.contains(" NOTICE QueueB :")) {
                continue;
            }
            queueB.Feed(line);
            const PackEntry& pack = queueB->tables.BotTable[b].Packs[1];
            // Sections 0 to 2 are the first three fields, so "Queued on Bot | 1 | 1 | Unknown |
            // Unknown | queued" is stored as "Queued on Bot | 1 | 1".
            states << StateOf(pack).section(" | ", 0, 2);
        }
        // Comparing whole lists also checks how many notices there were.
        EXPECT_EQ(states, c.states);
    }
}
