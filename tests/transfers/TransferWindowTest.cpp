/*
 * Drives a whole client through downloads of file.zip and checks what the transfer's window, the
 * log, the queue and the folder show. Data comes from a scripted socket, time from a manual clock,
 * and timers are fired by calling their tick methods, so that no test waits for a real interval to
 * pass. Most tests use the transfer that the fixture has offered and opened in slot 10; Progress
 * replaces it with one of chosen size, position and age. The last tests run the endings again with
 * sounds turned off.
 */
#include <QLocale>
#include <QSignalSpy>

#include "support/ProcessStatus.h"
#include "transfers/TransferFixture.h"
#include "transfers/TransferWindowActions.h"

namespace {

// An offer of file.zip (1024 bytes) whose connection is up.
class TransferWindow : public TransferFixture {
protected:
    // Opening the socket here puts the transfer past its connecting stage, so a test can begin
    // with Receive. Sounds are on, so a test that expects none played is not passing just because
    // of the setting.
    TransferWindow() {
        QLocale::setDefault(QLocale::c());
        client->general.Settings.sounds = 1;
        Offer("file.zip", 1024);
        DataSocket().Open();
    }
    // The slot taken anew for file.zip of the size, which holds the position: what the connection
    // did not bring was a partial resumed. The connection was made seconds ago.
    void Progress(qint64 fileSize, qint64 position, qint64 connectionBytes, int seconds) {
        // The slot may still hold the previous transfer, and the folder its file. Both go first,
        // so that slot 10 is the lowest free one again and the disk holds just the resumed bytes,
        // or no file.
        Slot().Release();
        QFile::remove(Folder() + "file.zip");
        // A position of 600 with 0 connection bytes means a partial of 600 bytes; 50,000 with
        // 50,000 means a new download with no partial.
        const qint64 resumed = position - connectionBytes;
        if (resumed > 0) {
            WriteFile("file.zip", Pattern(resumed));
        }
        ASSERT_EQ(client->transfers.AllocateTransferSlot(), 10);
        Slot().Begin({.Nick = "XDCC|Bot",
                      .FileName = "file.zip",
                      .Folder = Folder(),
                      .Address = "127.0.0.1",
                      .Port = 5000,
                      .Size = fileSize,
                      .ResumePath = resumed > 0 ? Folder() + "file.zip" : QString(),
                      .ResumePosition = resumed});
        // Stands in for the bot's answer to a resume; the offer's usual path through a CTCP line
        // is left out here.
        Slot().Accept();
        DataSocket().Open();
        DataSocket().Receive(Pattern(connectionBytes));
        // The clock moves only after the bytes are in, so the speed found at the next tick is
        // their average over these seconds.
        client.clock.AdvanceMs(seconds * 1000);
    }
    const TransferView& View() { return Slot().View(); }
};

// The speed divides this connection's bytes by the elapsed seconds plus one: 50,000 after 3
// seconds give 50,000 / 4 = 12,500. The remaining 950,000 bytes then take 76 seconds, 1m 16s.
// Resumed bytes count towards the position but not the speed, so the last case, with nothing
// received, shows an empty speed and no time.
TEST_F(TransferWindow, SpeedAndTimeLeftComeFromTheClock) {
    const struct {
        qint64 fileSize, position, connectionBytes;
        int seconds;
        QString cps, timeLeft;
        bool fast;
    } cases[] = {
        {1'000'000, 50'000, 50'000, 3, "12,500", "1m 16s", false},
        {10'000'000, 480'000, 480'000, 3, "120,000", "1m 19s", true},
        {700, 400, 400, 3, "100", "0m 3s", false},
        {3'704'000, 4'000, 4'000, 3, "1,000", "1h 1m ", false},
        {1024, 600, 0, 3, "", "0m 0s", false},  // resumed, nothing new yet
    };
    for (const auto& c : cases) {
        Progress(c.fileSize, c.position, c.connectionBytes, c.seconds);
        Slot().CPSTimerTick();
        EXPECT_EQ(View().InfoCPS.Text(), c.cps) << c.connectionBytes;
        EXPECT_EQ(View().InfoTimeRemaining.Text(), c.timeLeft) << c.connectionBytes;
        EXPECT_EQ(View().CpsFast(), c.fast) << c.connectionBytes;
    }
    Progress(1'000'000, 50'000, 50'000, 3);
    Slot().CPSTimerTick();
    EXPECT_EQ(View().Caption.Text(), "5% file.zip (1000 K)");
}

// Speeds come from the monotonic clock: a wall clock set back (by the user, or the network)
// changes nothing.
TEST_F(TransferWindow, AWallClockSetBackLeavesTheSpeedSane) {
    // No time passes on the monotonic clock before the first ticks, so the 600 bytes are divided
    // by one second; after the 3 seconds below they are divided by four, which gives 150.
    DataSocket().Receive(Pattern(600));
    for (const int back : {1, 2, 3600}) {
        client.clock.Set(client.clock.Now().addSecs(-back));
        Slot().CPSTimerTick();
        EXPECT_EQ(View().InfoCPS.Text(), "600") << back;
    }
    client.clock.AdvanceMs(3000);
    Slot().CPSTimerTick();
    EXPECT_EQ(View().InfoCPS.Text(), "150");
}

// Above 100,000 the fast colour comes on, below it goes off, and at exactly 100,000 the previous
// state stays. The first and third steps have the same speed but expect different colours, because
// the state carries over from step to step, even though Progress releases the slot in between.
TEST_F(TransferWindow, ExactlyOneHundredThousandKeepsTheSpeedsColour) {
    const std::pair<qint64, bool> steps[] = {
        {100'000, false}, {120'000, true}, {100'000, true}, {99'999, false}};
    for (const auto& [cps, fast] : steps) {
        // Four times the speed in bytes, since 3 elapsed seconds are counted as 4.
        Progress(100'000'000, cps * 4, cps * 4, 3);
        Slot().CPSTimerTick();
        EXPECT_EQ(View().CpsFast(), fast) << cps;
    }
}

TEST_F(TransferWindow, APeerCloseAfterDataShowsTheErrorAtTheNextTick) {
    QSignalSpy restore(&client->view, &MainViewState::RestoreRequested);
    DataSocket().Receive(Pattern(600));
    DataSocket().PeerClose();
    // The close alone changes nothing on the window; the speed tick is what finds the connection
    // gone and shows it.
    EXPECT_FALSE(View().ErrorColours());
    Slot().CPSTimerTick();
    EXPECT_EQ(View().InfoCPS.Text(), "Error!");
    EXPECT_EQ(View().InfoTimeRemaining.Text(), "Unknown");
    EXPECT_TRUE(View().ErrorColours());
    // Whoever breaks off a transfer would otherwise pull the window forward and ring at will.
    EXPECT_EQ(restore.count(), 0) << "the main window stays where it is";
    EXPECT_TRUE(client.sounds.played.isEmpty());
    EXPECT_FALSE(Slot().CPSTimer().isActive());
    EXPECT_FALSE(Slot().tmrAutoResume().isActive()) << "automatic resuming is off";
    EXPECT_TRUE(Slot().Record().InUse) << "the window waits for the user, or the bot's new offer";
}

// A broken transfer holds its slot and its file for a minute, then closes the file and keeps the
// partial; without an automatic resume waiting, the transfer ends and its request says so.
TEST_F(TransferWindow, ABrokenTransferGivesUpItsFileAfterAMinute) {
    for (const bool autoResume : {false, true}) {
        SCOPED_TRACE(autoResume);
        client->general.Settings.autoresume = autoResume ? 1 : 0;
        Progress(1024, 600, 600, 1);
        const QString path = Slot().Record().LocalPath;
        // Progress fills the slot without an offer, so the record of downloads is given its entry
        // here; the check further down looks it up by this path.
        client->downloads.Began({path, "XDCC|Bot", "file.zip", 1024, false});
        DataSocket().PeerClose();
        Slot().CPSTimerTick();
        ASSERT_EQ(Slot().Phase(), TransferPhase::Broken);
        // The slot is found although the nick is written here in lower case.
        EXPECT_EQ(client->transfers.SlotsHeld("xdcc|bot"), 1) << "it counts against the limits";
        EXPECT_EQ(OpenDescriptors(path), 1);
        ASSERT_TRUE(Slot().BrokenEnd().isActive());
        EXPECT_EQ(Slot().BrokenEnd().interval(), Transfer::kBrokenEndMs);

        // Called directly in place of waiting out the interval checked above.
        Slot().BrokenEndTick();
        EXPECT_EQ(OpenDescriptors(path), 0);
        EXPECT_EQ(ReadFile("file.zip"), Pattern(600)) << "the partial is kept";
        EXPECT_EQ(Slot().Record().InUse, autoResume) << "an automatic resume keeps the slot";
        if (!autoResume) {
            EXPECT_EQ(LastLog(),
                      "Connection lost at 600 of 1024 bytes of file.zip from XDCC|Bot; the "
                      "partial is kept");
            // The entry stays and is still unfinished, which is what lets a later offer of the
            // same file resume the partial.
            const DownloadEntry* kept = client->downloads.FindByPath(path);
            ASSERT_NE(kept, nullptr);
            EXPECT_FALSE(kept->Finished);
        }
        EXPECT_TRUE(client.sounds.played.isEmpty());
    }
}

// Cancelling closes the socket, frees the slot, hides the window and marks the request's queue row
// in three columns, but leaves the 600 received bytes on disk.
TEST_F(TransferWindow, CancelEndsTheTransferAndSaysSo) {
    DataSocket().Receive(Pattern(600));
    client->windowActions.CancelButtonClick(Slot().Ticket());
    EXPECT_EQ(LastLog(), "Cancelled file.zip");
    EXPECT_FALSE(Slot().Record().InUse);
    EXPECT_FALSE(View().Visible());
    EXPECT_EQ(DataSocket().State(), TcpSocket::sckClosed);
    EXPECT_EQ(QueueRow(Pack(1).QueueRow).mid(3, 3),
              (QStringList{"Cancelled", "Cancelled", "Cancelled"}));
    EXPECT_EQ(ReadFile("file.zip"), Pattern(600)) << "Cancel keeps the partial file";
}

TEST_F(TransferWindow, CancelOfAFinishedFileOnlyEndsItsWindowsWait) {
    DataSocket().Receive(Pattern(1024));
    // All 1024 bytes are in, but the wait after the last block is not over, so the slot is still
    // taken when Cancel comes. The click then leads to the usual successful end, with no word of a
    // cancellation in the log or the queue.
    ASSERT_EQ(Slot().Phase(), TransferPhase::Complete);
    client->windowActions.CancelButtonClick(Slot().Ticket());
    EXPECT_TRUE(LastLog().startsWith("Successfully downloaded file.zip at "));
    EXPECT_TRUE(client.LogMessages().filter("Cancelled").isEmpty());
    EXPECT_FALSE(Slot().Record().InUse);
    EXPECT_EQ(QueueRow(Pack(1).QueueRow)[3], "Transfer Completed");
    EXPECT_EQ(ReadFile("file.zip"), Pattern(1024));
}

TEST_F(TransferWindow, CancelAndDeleteAsksFirst) {
    DataSocket().Receive(Pattern(600));
    client->windowActions.CancelAndDeleteButtonClick(Slot().Ticket());
    ASSERT_EQ(client.notifier.pendingAnswers.size(), 1u);
    EXPECT_EQ(client.notifier.shown.back().text, "This will delete the file, continue?");
    // The question does not block: its answer arrives later through this callback, and the
    // transfer goes on receiving until then.
    client.notifier.pendingAnswers[0](false);
    EXPECT_TRUE(Slot().Record().InUse);
    DataSocket().Receive(Pattern(10));
    EXPECT_EQ(Slot().Record().Position, 610) << "answered No, the transfer runs on";

    client->windowActions.CancelAndDeleteButtonClick(Slot().Ticket());
    // The second click adds a question of its own; the answered one stays in the list at index 0.
    client.notifier.pendingAnswers[1](true);
    EXPECT_EQ(LastLog(), "Cancelled and Deleted file.zip");
    EXPECT_EQ(FolderEntries(), QStringList{});
    EXPECT_FALSE(Slot().Record().InUse);
}

TEST_F(TransferWindow, AKickstartRemindsASilentSender) {
    DataSocket().Receive(Pattern(600));
    // Drops whatever was sent for the 600 bytes just received, so that only what the ticks send is
    // compared.
    DataSocket().sent.clear();
    client.clock.AdvanceMs(2000);
    Slot().KickstartTimerTick();
    EXPECT_TRUE(DataSocket().sent.isEmpty()) << "two seconds is not yet silence";
    client.clock.AdvanceMs(1000);
    Slot().KickstartTimerTick();
    // The reminder repeats the acknowledgement of the position as four bytes, highest first:
    // 0x0258 = 600.
    EXPECT_EQ(DataSocket().sent.toHex(' '), "00 00 02 58");
    // This is the dot's first flip, so the tick at two seconds did not touch it either.
    EXPECT_EQ(View().KickstartDot.Text(), ".");
    Slot().KickstartTimerTick();
    EXPECT_EQ(View().KickstartDot.Text(), " ");
}

}  // namespace

// With sounds off, none of the three endings that have a sound plays one.
class SoundsOff : public TransferWindow {
protected:
    // The base constructor has already run and turned sounds on, so this line has the last word.
    SoundsOff() { client->general.Settings.sounds = 0; }
    void TearDown() override {
        EXPECT_TRUE(client.sounds.played.isEmpty()) << client.sounds.played.join(' ').toStdString();
    }
};

TEST_F(SoundsOff, ABrokenConnection) {
    DataSocket().Receive(Pattern(600));
    DataSocket().PeerClose();
    Slot().CPSTimerTick();
    EXPECT_EQ(View().InfoCPS.Text(), "Error!");
}

// Unlike a broken connection, which keeps its slot for a while, a time-out frees the slot at once.
TEST_F(SoundsOff, ATimeOut) {
    Slot().ReceiveTimeoutTimerTick();
    EXPECT_FALSE(Slot().Record().InUse);
}

TEST_F(SoundsOff, ACompletedFile) {
    DataSocket().Receive(Pattern(1024));
    // The log line appears only after the wait tick and the flush of the file, and Finish takes
    // the transfer through both.
    Finish();
    EXPECT_TRUE(client->view.LogList.Items().last().contains("Successfully downloaded"));
}
