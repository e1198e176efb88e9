// gleaner-get's view, driven by a clock that moves only when told: the progress line at 0 %,
// midway and done, redrawn in place on a terminal; one line per state change without one; the
// JSON events; failures always said.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "get/TerminalView.h"
#include "platform/Clock.h"
#include "support/QtPrinters.h"

namespace {

// 64 bits wide, so that products such as 5 * 1024 * kMiB (5,368,709,120), which no 32-bit int can
// hold, don't overflow.
constexpr qint64 kMiB = 1024 * 1024;

// The same 20 MiB pack (20,971,520 bytes) each time, so that between two Show calls only the stage
// and position differ. Queue place, checksum result and failure reason are left for the test to
// set.
LinkedPack Pack(LinkedPack::Phase stage, qint64 position = 0) {
    LinkedPack pack;
    pack.Bot = QStringLiteral("XDCC|Lab1");
    pack.Number = 5;
    pack.Stage = stage;
    pack.FileName = QStringLiteral("lab-20MiB.bin");
    pack.Size = 20 * kMiB;
    pack.Position = position;
    return pack;
}

// Catches what a view writes in two strings, one for each stream. GoogleTest builds a new fixture
// for each test, so both start empty.
class TerminalViewTest : public ::testing::Test {
protected:
    // The callbacks capture this and append to out and errors, so a view must not outlive the
    // fixture that made it.
    TerminalView Make(ViewMode mode) {
        return TerminalView(
            clock, mode, [this](const QString& text) { out += text; },
            [this](const QString& text) { errors += text; });
    }
    ManualClock clock;
    QString out;
    QString errors;
};

}  // namespace

// Time left is the bytes still to come divided by the speed. The last case has 20,971,520 bytes at
// 4,096 a second, which is 5,120 seconds, or 1:25:20.
TEST(ProgressLines, ShowNamePercentBytesSpeedAndTimeLeft) {
    // At speed 0 no time can be worked out, so both speed and time left show dashes.
    EXPECT_EQ(TerminalView::ProgressLine(Pack(LinkedPack::Phase::Receiving), 0),
              "lab-20MiB.bin  0%  0 B of 20.0 MiB  --  -- left");
    // 8 of 20 MiB is 40 %; the other 12 MiB at 2 MiB/s take 6 seconds.
    EXPECT_EQ(TerminalView::ProgressLine(Pack(LinkedPack::Phase::Receiving, 8 * kMiB), 2.0 * kMiB),
              "lab-20MiB.bin  40%  8.0 MiB of 20.0 MiB  2.0 MiB/s  0:06 left");
    EXPECT_EQ(TerminalView::ProgressLine(Pack(LinkedPack::Phase::Receiving, 20 * kMiB), 1.5 * kMiB),
              "lab-20MiB.bin  100%  20.0 MiB of 20.0 MiB  1.5 MiB/s  0:00 left");
    // An hour and more.
    EXPECT_EQ(TerminalView::ProgressLine(Pack(LinkedPack::Phase::Receiving, 0), 4096),
              "lab-20MiB.bin  0%  0 B of 20.0 MiB  4.0 KiB/s  1:25:20 left");
}

// The unit changes at powers of 1024: 1023 is still bytes, while 3000 / 1024 gives 2.9 KiB.
TEST(ProgressLines, SizesTakeTheirUnit) {
    EXPECT_EQ(TerminalView::SizeText(0), "0 B");
    EXPECT_EQ(TerminalView::SizeText(1023), "1023 B");
    EXPECT_EQ(TerminalView::SizeText(3000), "2.9 KiB");
    EXPECT_EQ(TerminalView::SizeText(5 * 1024 * kMiB), "5.0 GiB");
}

TEST_F(TerminalViewTest, OnATerminalTheLineIsRedrawnInPlace) {
    TerminalView view = Make(ViewMode::Terminal);
    view.Show(Pack(LinkedPack::Phase::Requested));
    EXPECT_EQ(out, "XDCC|Lab1 #5: requested\n");
    // Emptied before the next step, so that each check sees only what the Show call just before it
    // wrote.
    out.clear();
    view.Show(Pack(LinkedPack::Phase::Receiving, 0));
    // "\r" goes back to the start of the line and "\x1b[K" erases from the cursor to its end, so a
    // shorter line leaves no tail of a longer one. There is no newline, which keeps the cursor on
    // the line for the next redraw.
    EXPECT_EQ(out, "\rlab-20MiB.bin  0%  0 B of 20.0 MiB  --  -- left\x1b[K");
    out.clear();
    // Within the redraw interval nothing is drawn; after it, the speed since the start shows.
    clock.AdvanceMs(100);
    view.Show(Pack(LinkedPack::Phase::Receiving, kMiB));
    EXPECT_EQ(out, "");
    // Makes 4 seconds since receiving began: 10 MiB in that time is 2.5 MiB/s, and the 10 MiB left
    // take 4 more seconds. Counted from the call before, it would be 9 MiB in 3.9 seconds, or 2.3
    // MiB/s.
    clock.AdvanceMs(3900);
    view.Show(Pack(LinkedPack::Phase::Receiving, 10 * kMiB));
    EXPECT_EQ(out, "\rlab-20MiB.bin  50%  10.0 MiB of 20.0 MiB  2.5 MiB/s  0:04 left\x1b[K");
    out.clear();
    LinkedPack done = Pack(LinkedPack::Phase::Done, 20 * kMiB);
    done.Verified = true;
    view.Show(done);
    // The leading newline leaves the progress line, which has none of its own, standing above the
    // result.
    EXPECT_EQ(out, "\nXDCC|Lab1 #5: done lab-20MiB.bin (20.0 MiB, checksum verified)\n");
    EXPECT_EQ(errors, "");
}

TEST_F(TerminalViewTest, WithoutATerminalEachStateChangeIsOneLine) {
    TerminalView view = Make(ViewMode::Lines);
    LinkedPack queued = Pack(LinkedPack::Phase::Queued);
    queued.QueuePlace = 2;
    queued.QueueLength = 5;
    view.Show(Pack(LinkedPack::Phase::Requested));
    view.Show(queued);
    view.Show(Pack(LinkedPack::Phase::Receiving, 0));
    // Longer than the 4 seconds after which the terminal view draws again, so the silence at the
    // next call comes from the mode and not from the redraw interval.
    clock.AdvanceMs(5000);
    view.Show(Pack(LinkedPack::Phase::Receiving, kMiB));
    // Verified isn't set here, which gives the "no checksum" wording in place of "checksum
    // verified".
    view.Show(Pack(LinkedPack::Phase::Done, 20 * kMiB));
    EXPECT_EQ(out,
              "XDCC|Lab1 #5: requested\n"
              "XDCC|Lab1 #5: queued, place 2 of 5\n"
              "XDCC|Lab1 #5: receiving lab-20MiB.bin (20.0 MiB)\n"
              "XDCC|Lab1 #5: done lab-20MiB.bin (20.0 MiB, no checksum from the bot)\n");
}

TEST_F(TerminalViewTest, FailuresAreSaidEvenWhenQuiet) {
    for (const ViewMode mode : {ViewMode::Quiet, ViewMode::Lines, ViewMode::Terminal}) {
        // The three modes share one fixture, so both strings are emptied for each; the view is
        // made anew too and remembers no earlier stage.
        out.clear();
        errors.clear();
        TerminalView view = Make(mode);
        view.Show(Pack(LinkedPack::Phase::Requested));
        LinkedPack failed = Pack(LinkedPack::Phase::Failed);
        failed.Reason = QStringLiteral("Invalid Pack Number, Try Again");
        view.Show(failed);
        // Adds nothing in these modes: the failure has been said once, and both checks below
        // compare the whole text.
        view.ShowEnd(false);
        EXPECT_EQ(errors, "XDCC|Lab1 #5: failed: Invalid Pack Number, Try Again\n");
        EXPECT_EQ(out, mode == ViewMode::Quiet ? "" : "XDCC|Lab1 #5: requested\n");
    }
}

TEST_F(TerminalViewTest, JsonGivesOneObjectPerEvent) {
    TerminalView view = Make(ViewMode::Json);
    LinkedPack queued = Pack(LinkedPack::Phase::Queued);
    queued.QueuePlace = 1;
    queued.QueueLength = 3;
    view.Show(queued);
    view.Show(Pack(LinkedPack::Phase::Receiving, 0));
    clock.AdvanceMs(500);
    view.Show(Pack(LinkedPack::Phase::Receiving, kMiB));  // within a second: no event
    // Makes 2 seconds since the first receiving event, so 4 MiB gives the speed 2097152 bytes a
    // second expected below.
    clock.AdvanceMs(1500);
    view.Show(Pack(LinkedPack::Phase::Receiving, 4 * kMiB));
    LinkedPack done = Pack(LinkedPack::Phase::Done, 20 * kMiB);
    done.Verified = true;
    view.Show(done);
    LinkedPack failed = Pack(LinkedPack::Phase::Failed);
    // Another number than the packs before, which shows that the event takes it from the pack it
    // is given.
    failed.Number = 6;
    failed.Reason = QStringLiteral("XDCC|Lab1 is not on #lab");
    view.Show(failed);
    view.ShowEnd(false);
    // Compared as text, so the order of the keys counts: alphabetical, as QJsonObject keeps them.
    // Each object stands on one line, and SkipEmptyParts drops the empty piece after the last
    // newline.
    EXPECT_EQ(
        out.split('\n', Qt::SkipEmptyParts),
        (QStringList{
            R"({"bot":"XDCC|Lab1","event":"queued","length":3,"pack":5,"place":1})",
            R"({"bot":"XDCC|Lab1","bytes":0,"event":"receiving","file":"lab-20MiB.bin","pack":5,"size":20971520,"speed":0})",
            R"({"bot":"XDCC|Lab1","bytes":4194304,"event":"receiving","file":"lab-20MiB.bin","pack":5,"size":20971520,"speed":2097152})",
            R"({"bot":"XDCC|Lab1","event":"done","file":"lab-20MiB.bin","pack":5,"size":20971520,"verified":true})",
            R"({"bot":"XDCC|Lab1","event":"failed","pack":6,"reason":"XDCC|Lab1 is not on #lab"})",
            R"({"event":"end","ok":false})"}));
    EXPECT_EQ(errors, "") << "JSON says its failures on its own stream";
}
