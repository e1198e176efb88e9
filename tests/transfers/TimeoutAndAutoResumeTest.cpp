/*
 * Tests how a transfer ends when its sender goes silent or breaks off, and how the pack is then
 * asked for again. The fixture leaves one offer connected over a scripted socket, and the tests
 * call the timer handlers directly instead of waiting for them. A broken transfer moves from the
 * speed timer's tick to a waiting auto-resume, whose own tick sends the request once server and
 * bot are there. The outcome is read from the lines sent, the log, the queue row and the slot.
 */
#include "transfers/TransferFixture.h"

namespace {

// An offer of file.zip (1024 bytes) for pack 1 whose connection is up.
class TimeoutAndAutoResume : public TransferFixture {
protected:
    // The settings are still untouched here, so a test that wants auto-resume sets it before
    // calling Break(), whose tick is what starts the waiting.
    TimeoutAndAutoResume() {
        Offer("file.zip", 1024);
        DataSocket().Open();
    }
    // The connection breaks after 600 bytes and the speed timer notices.
    void Break() {
        // 600 of the 1024 bytes arrive, so the file is left 424 short; the same 600 is the offset
        // in later RESUME lines.
        DataSocket().Receive(Pattern(600));
        DataSocket().PeerClose();
        Slot().CPSTimerTick();
    }
    // Runs the handler whether or not its timer is active, which is why the tests check isActive()
    // separately.
    void ResumeTick() { client->autoResume.tmrAutoResumeTick(Slot()); }
};

TEST_F(TimeoutAndAutoResume, ASilentSenderIsANonStarter) {
    DataSocket().PeerClose();
    EXPECT_TRUE(Slot().Record().InUse) << "a close without data changes nothing";
    Slot().ReceiveTimeoutTimerTick();
    EXPECT_EQ(LastLog(), "Timeout receiving file.zip from XDCC|Bot");
    // Columns 3 to 5 of the pack's row, the status column first.
    EXPECT_EQ(QueueRow(Pack(1).QueueRow).mid(3, 3),
              (QStringList{"Non-Starter", "Non-Starter", "Non-Starter"}));
    EXPECT_FALSE(Slot().Record().InUse);
    EXPECT_FALSE(Slot().View().Visible());
    EXPECT_EQ(DataSocket().State(), TcpSocket::sckClosed);
    EXPECT_FALSE(Slot().ReceiveTimeoutTimer().isActive());
    EXPECT_EQ(Slot().View().InfoReceivedBytes.Text(), "0");
}

TEST_F(TimeoutAndAutoResume, DataInTheFirstMinuteOnlyStopsTheTimeOut) {
    DataSocket().Receive(Pattern(100));
    Slot().ReceiveTimeoutTimerTick();
    EXPECT_FALSE(Slot().ReceiveTimeoutTimer().isActive());
    EXPECT_TRUE(Slot().Record().InUse);
    // Two minutes pass on the test's clock with the connection still open; unlike in Break(),
    // there is no close for the speed timer to notice.
    client.clock.AdvanceMs(120000);
    Slot().CPSTimerTick();
    EXPECT_TRUE(Slot().Record().InUse) << "a later silence does not end the transfer";
    EXPECT_EQ(Slot().View().InfoCPS.Text(), "");
}

TEST_F(TimeoutAndAutoResume, ABrokenDownloadIsRequestedAgainAndResumed) {
    client->general.Settings.autoresume = 1;
    client->general.Settings.dccresume = 1;
    Break();
    ASSERT_TRUE(Slot().tmrAutoResume().isActive());
    ResumeTick();
    EXPECT_EQ(client.TakeSent(), QStringList{"privmsg XDCC|Bot :xdcc send #1"});
    // The log names the pack by its description, one.bin, while the file on disk has the offered
    // name, file.zip.
    EXPECT_EQ(LastLog(), "Auto-Resuming one.bin") << "the auto-resume's cancel logs nothing";
    EXPECT_EQ(QueueRow(Pack(1).QueueRow)[3], "Auto-Resuming");
    EXPECT_FALSE(Slot().Record().InUse);
    EXPECT_FALSE(Slot().tmrAutoResume().isActive());
    EXPECT_EQ(ReadFile("file.zip"), Pattern(600));

    // The slot is free again and the partial holds 600 bytes, so the new offer is answered with
    // RESUME, carrying the new port 5001 and offset 600.
    Offer("file.zip", 1024, 5001);
    EXPECT_EQ(client.TakeSent(), QStringList{"PRIVMSG XDCC|Bot :\x01"
                                             "DCC RESUME file.zip 5001 600\x01"});
}

TEST_F(TimeoutAndAutoResume, TheResumeWaitsForTheServerAndTheBot) {
    client->general.Settings.autoresume = 1;
    Break();
    // First obstacle: the server has dropped the connection, so the tick must send nothing and
    // keep waiting.
    client.socket->PeerClose();
    ResumeTick();
    EXPECT_TRUE(client.TakeSent().isEmpty());
    client->link.ConnectButtonClick();  // the socket is closed by hand
    ResumeTick();
    EXPECT_TRUE(Slot().tmrAutoResume().isActive()) << "disconnected: wait";

    client.ConnectAndRegister();
    client.Feed(":irc.test 001 Tester :Welcome");
    ResumeTick();
    // Filtered, because connecting and registering may send lines of its own.
    EXPECT_TRUE(client.TakeSent().filter("xdcc send").isEmpty()) << "the bot is not back yet";
    EXPECT_TRUE(Slot().tmrAutoResume().isActive());

    // The names reply for the channel lists the bot, which makes it present again; the next tick
    // can send the request.
    client.Feed(":irc.test 353 Tester = #lab :XDCC|Bot");
    ResumeTick();
    EXPECT_EQ(client.TakeSent().filter("xdcc send"), QStringList{"privmsg XDCC|Bot :xdcc send #1"})
        << "the pack saved in the slot, on the rebuilt table";
    EXPECT_EQ(Pack(1).Description, "one.bin") << "the new entry gets its description back";
    EXPECT_TRUE(Pack(1).Request.Queued);
    EXPECT_EQ(Pack(1).Request.QueueStatus, "Auto-Resuming");
    EXPECT_FALSE(Slot().tmrAutoResume().isActive());
}

TEST_F(TimeoutAndAutoResume, AnAbsentBotIsWaitedFor) {
    client->general.Settings.autoresume = 1;
    Break();
    // Here the server connection stays up and only the bot leaves the channel, so its presence
    // alone holds the request back.
    client.Feed(":XDCC|Bot!~bot@127.0.0.1 PART #lab");
    ASSERT_FALSE(Bot().Present);
    ResumeTick();
    EXPECT_TRUE(client.TakeSent().isEmpty());
    client.Feed(":XDCC|Bot!~bot@127.0.0.1 JOIN #lab");
    ResumeTick();
    EXPECT_EQ(client.TakeSent(), QStringList{"privmsg XDCC|Bot :xdcc send #1"});
}

TEST_F(TimeoutAndAutoResume, AWaitingResumeStopsWhenTheTransferEndsOtherwise) {
    client->general.Settings.autoresume = 1;
    Break();
    ASSERT_TRUE(Slot().tmrAutoResume().isActive());
    client->windowActions.CancelButtonClick(Slot().Ticket());
    EXPECT_FALSE(Slot().tmrAutoResume().isActive());
    // The new offer takes the cancelled transfer's slot, where a timer left running would act on
    // the wrong transfer.
    Offer("other.bin", 10);
    EXPECT_TRUE(Slot().Record().InUse) << "slot 10 now holds another transfer, left alone";
}

// One writer per file: a pack that already arrives in another transfer is not asked for again.
TEST_F(TimeoutAndAutoResume, APackArrivingElsewhereIsNotAskedForAgain) {
    client->general.Settings.autoresume = 1;
    client->general.Settings.dccresume = 1;
    // Kept as a reference because DataSocket() gives the newest offer's socket once the second
    // offer is made.
    ScriptedSocket& first = DataSocket();
    first.Receive(Pattern(600));
    Offer("file.zip", 1024, 5001);  // the bot offered it a second time
    ASSERT_TRUE(Slot(11).Live());
    DataSocket().Open();
    EXPECT_EQ(Slot(11).Record().FileName, "duplicate_1_of_file.zip")
        << "the partial the first transfer writes is not written twice";
    first.PeerClose();
    Slot().CPSTimerTick();
    // Empties the sent lines, so that the check below sees only what the resume tick sends.
    client.TakeSent();
    ResumeTick();
    EXPECT_TRUE(client.TakeSent().filter("xdcc send").isEmpty());
    EXPECT_EQ(LastLog(), "file.zip is already arriving from XDCC|Bot");
    EXPECT_FALSE(Slot().Record().InUse);
}

// The bot offers again what a broken transfer was receiving: the partial is continued.
TEST_F(TimeoutAndAutoResume, ABrokenTransferGivesWayToTheBotsNewOffer) {
    // Unlike the test above, the first transfer is already broken when the second offer comes, so
    // its partial has no writer and can be continued in the same slot.
    client->general.Settings.dccresume = 1;
    Break();
    Offer("file.zip", 1024, 5001);
    EXPECT_EQ(client.TakeSent(), QStringList{"PRIVMSG XDCC|Bot :\x01"
                                             "DCC RESUME file.zip 5001 600\x01"});
    EXPECT_EQ(Slot().Phase(), TransferPhase::AwaitingAccept) << "slot 10, given way";
    EXPECT_FALSE(Taken(11));
}

// After a reconnect the broken transfer's old row may show another request by now: that row is
// left alone and the pack gets a row of its own.
TEST_F(TimeoutAndAutoResume, TheOldRowIsReusedOnlyWhileItShowsTheRequest) {
    client->general.Settings.autoresume = 1;
    Break();
    // Read before the reconnect, since the row numbers start over when the grid is cut back.
    const int oldRow = Slot().Record().QueueRow;
    client.socket->PeerClose();
    client->link.ConnectButtonClick();
    client.ConnectAndRegister();
    client.Feed(":irc.test 001 Tester :Welcome");
    client.Feed(":irc.test 353 Tester = #lab :XDCC|Bot");
    // Lists the packs again after the reconnect, so that pack 2 can be requested and takes the row
    // pack 1 had.
    ListPacks("msg", 1);
    Request(2);
    ASSERT_EQ(Pack(2).QueueRow, oldRow) << "the grid was cut back at the reconnect";
    ResumeTick();
    // Column 2 holds the description and column 3 the status: both must still be those of pack 2
    // after the resume tick.
    EXPECT_EQ(QueueRow(oldRow)[2], "two.bin");
    EXPECT_EQ(QueueRow(oldRow)[3], "Unknown") << "the other request's row is left alone";
    EXPECT_NE(Pack(1).QueueRow, oldRow);
    EXPECT_EQ(QueueRow(Pack(1).QueueRow)[2], "one.bin");
    EXPECT_EQ(QueueRow(Pack(1).QueueRow)[3], "Auto-Resuming");
}

}  // namespace
