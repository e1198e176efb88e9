/*
 * Checks the texts, bar, colours and signals of a transfer's window state, with no transfer or
 * socket behind it. The tests call the Show methods in the order a download would, from ShowStart
 * through ShowConnected and ShowReceived to ShowBroken and Reset, and read the labels back after
 * each step. The expected strings hold month names and formatted numbers, so the fixture fixes the
 * default locale while a test runs.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>

#include "support/QtPrinters.h"
#include "transfers/TransferView.h"

namespace {

class TransferViewTest : public ::testing::Test {
protected:
    TransferViewTest() { QLocale::setDefault(QLocale::c()); }
    ~TransferViewTest() override { QLocale::setDefault(previous_); }

    // Initialised before the constructor's body sets the C locale, so it holds the earlier
    // default, which the destructor puts back for the tests that follow.
    const QLocale previous_;
    TransferView view{10};
};

// The time left is the missing bytes divided by the speed, with the fraction dropped: (1000 - 100)
// / 7 = 128 seconds, or 2m 8s. From 3600 seconds on, the text has hours and minutes only and ends
// in a space. Hours do not roll over into days: 90,061 seconds read as 25h 1m.
TEST_F(TransferViewTest, TheSpeedTickShowsSpeedPercentAndTimeLeft) {
    const struct {
        qint64 position, size, cps;
        QString cpsText, timeLeft, caption;
    } cases[] = {
        {500, 1000, 0, "", "0m 0s", "50% f.bin (1000 Bytes)"},  // nothing new this second
        {0, 0, 0, "", "0m 0s", "0% f.bin (0 Bytes)"},  // an empty file: its size divides nothing
        {100, 1000, 7, "7", "2m 8s", "10% f.bin (1000 Bytes)"},
        {1, 3'599'001, 1000, "1,000", "59m 59s", "0% f.bin (3.60 MB)"},
        {1, 3'600'001, 1000, "1,000", "1h 0m ", "0% f.bin (3.60 MB)"},
        {0, 90'061'000, 1000, "1,000", "25h 1m ", "0% f.bin (90.06 MB)"},
        // Above 4 GiB every figure is exact.
        {4'500'000'000, 9'000'000'000, 1'234'567, "1,234,567", "1h 0m ", "50% f.bin (9000.00 MB)"},
        {9'000'000'000, 9'000'000'000, 2000, "2,000", "0m 0s", "100% f.bin (9000.00 MB)"},
    };
    for (const auto& c : cases) {
        // The caption takes its file name from here; ShowProgress is given only the figures.
        view.ShowStart("f.bin", c.size, 0);
        view.ShowProgress(c.position, c.size, c.cps);
        EXPECT_EQ(view.InfoCPS.Text(), c.cpsText) << c.size;
        EXPECT_EQ(view.InfoTimeRemaining.Text(), c.timeLeft) << c.size;
        EXPECT_EQ(view.Caption.Text(), c.caption) << c.size;
    }
}

TEST_F(TransferViewTest, AWindowsLifeFromOfferToEnd) {
    QSignalSpy shown(&view, &TransferView::ShowRequested);
    QSignalSpy hidden(&view, &TransferView::HideRequested);
    view.ShowStart("file.zip", 5000, 1200);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(view.Visible());
    EXPECT_EQ(view.Caption.Text(), "0% file.zip (5 K)");
    EXPECT_EQ(view.StatusBar1.Text(), "Requesting connection...");
    EXPECT_EQ(view.InfoReceivedBytes.Text(), "1 K") << "a resume starts at its partial";
    EXPECT_EQ(view.ProgressMax(), 5000);
    // Only the label counts the 1200 bytes already there; the bar and the caption's percentage
    // begin at 0 even for a resume.
    EXPECT_EQ(view.ProgressValue(), 0);

    const QDateTime at(QDate(2026, 3, 4), QTime(17, 5));
    view.ShowConnected("file_1.zip", "XDCC|Bot", true, at);
    EXPECT_EQ(view.Caption.Text(), "0% file_1.zip (5 K)") << "the name the file got";
    EXPECT_EQ(view.StatusBar1.Text(), "Download from XDCC|Bot resumed at 4 Mar 2026 17:05:00");
    view.ShowConnected("file_1.zip", "XDCC|Bot", false, at);
    EXPECT_EQ(view.StatusBar1.Text(), "Download from XDCC|Bot initiated at 4 Mar 2026 17:05:00");

    view.ShowReceived(2400);
    EXPECT_EQ(view.InfoReceivedBytes.Text(), "2 K");
    EXPECT_EQ(view.ProgressValue(), 2400);
    // More bytes than the announced 5000 raise the maximum with the value, here to 6000.
    view.ShowReceived(6000);
    EXPECT_EQ(view.ProgressMax(), 6000) << "the bar never runs past its end";

    view.ShowBroken();
    EXPECT_EQ(view.InfoCPS.Text(), "Error!");
    EXPECT_EQ(view.InfoTimeRemaining.Text(), "Unknown");
    EXPECT_TRUE(view.ErrorColours());

    // The view is used again for the next transfer, so the error colours and every figure have to
    // go back to their first state, not just the visibility.
    view.Reset();
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_FALSE(view.Visible());
    EXPECT_FALSE(view.ErrorColours());
    EXPECT_EQ(view.InfoCPS.Text(), "Unknown");
    EXPECT_EQ(view.InfoTimeRemaining.Text(), "Unknown");
    EXPECT_EQ(view.InfoReceivedBytes.Text(), "0");
    EXPECT_EQ(view.ProgressValue(), 0);
}

TEST_F(TransferViewTest, BadDetailsFillTheThreeLabels) {
    view.ShowStart("file.zip", 1024, 0);
    view.ShowBadDetails();
    for (const ViewText* label :
         {&view.InfoTimeRemaining, &view.InfoReceivedBytes, &view.InfoCPS}) {
        EXPECT_EQ(label->Text(), "Bad Details!");
    }
}

// Each call flips the dot, starting from blank, so an even number of calls leaves it blank again.
TEST_F(TransferViewTest, TheKickstartDotBlinks) {
    const QString dots[] = {".", " ", "."};
    for (const QString& dot : dots) {
        view.ShowKickstart();
        EXPECT_EQ(view.KickstartDot.Text(), dot);
    }
}

}  // namespace
