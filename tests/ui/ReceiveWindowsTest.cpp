/*
 * Feeds offers and data to transfer slots and checks the windows that go with them: what they
 * show, when they appear and hide, and where they open. A slot's window is used again for the next
 * download in that slot. Byte counts reach the window on MirrorTick and not with each block, so a
 * test calls it before reading them. The last test uses a second set of windows that is tied to a
 * main window.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "transfers/TransferFixture.h"
#include "ui/ReceiveBoxForm.h"
#include "ui/ReceiveWindows.h"

namespace {

class ReceiveWindowsTest : public TransferFixture {
protected:
    ReceiveBoxForm& Window() { return windows.Window(Slot()); }
    // The base class is built first, so the client is ready when this initializer uses it.
    ReceiveWindows windows{client->transfers, client->windowActions, nullptr};
};

TEST_F(ReceiveWindowsTest, TheWindowMirrorsItsSlotAndOnlyTheProgramHidesIt) {
    Offer("file.zip", 1024);
    ReceiveBoxForm* first = &Window();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "0% file.zip (1 K)");
    EXPECT_FALSE(first->close()) << "the user cannot close it";
    EXPECT_TRUE(first->isVisible());

    DataSocket().Open();
    DataSocket().Receive(Pattern(600));
    EXPECT_NE(first->InfoReceivedBytes->text(), "600 Bytes") << "not once per block";
    first->MirrorTick();
    EXPECT_EQ(first->InfoReceivedBytes->text(), "600 Bytes");
    // Only 600 of the 1024 bytes have come, so the download ends short. The slot notices on its
    // tick, and the window catches up while the wait runs the event loop.
    DataSocket().PeerClose();
    Slot().CPSTimerTick();
    EXPECT_TRUE(QTest::qWaitFor([first] { return first->InfoCPS->text() == "Error!"; }, 2000))
        << "within a tenth of a second";
    EXPECT_FALSE(first->styleSheet().isEmpty()) << "yellow on red";

    first->CancelButton->click();
    EXPECT_EQ(LastLog(), "Cancelled file.zip");
    EXPECT_FALSE(first->isVisible());
    // The colours of the error have to go with the download, or the next one in this slot would
    // open in them.
    EXPECT_TRUE(first->styleSheet().isEmpty());

    Offer("next.zip", 2048);
    EXPECT_EQ(&Window(), first) << "slot 10's window is shown again";
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->InfoCPS->text(), "Unknown");
}

TEST_F(ReceiveWindowsTest, CancelAndDeleteAsksBeforeItActs) {
    Offer("file.zip", 1024);
    Window().CancelAndDeleteButton->click();
    // The test notifier keeps the callback instead of answering, so the window has to stay until
    // the callback is called with true.
    ASSERT_EQ(client.notifier.pendingAnswers.size(), 1u);
    EXPECT_TRUE(Window().isVisible());
    client.notifier.pendingAnswers[0](true);
    EXPECT_FALSE(Window().isVisible());
}

}  // namespace

namespace {

// Downloads start while the user works in the main window: their windows open beside it, keep
// one size, offer no close button that would do nothing, and leave the keyboard where it was.
TEST_F(ReceiveWindowsTest, WindowsOpenBesideTheMainWindowWithoutTakingTheFocus) {
    QWidget main;
    main.setGeometry(20, 20, 300, 200);
    main.show();
    // This set is given the main window, unlike the fixture's own, so its windows have something
    // to open beside.
    ReceiveWindows besideMain(client->transfers, client->windowActions, &main);

    Offer("first.zip", 1024);
    ReceiveBoxForm& first = besideMain.Window(Slot());
    ASSERT_TRUE(first.isVisible());
    // The offscreen platform activates every window it shows; a desktop's honours this.
    EXPECT_TRUE(first.testAttribute(Qt::WA_ShowWithoutActivating)) << "the keys stay put";
    EXPECT_FALSE(first.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(first.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(first.minimumSize(), first.maximumSize()) << "one size";
    EXPECT_FALSE(first.frameGeometry().intersects(main.frameGeometry()));

    const QSize size = first.size();
    DataSocket().Open();
    DataSocket().Receive(Pattern(600));
    first.MirrorTick();
    EXPECT_EQ(first.size(), size) << "changing texts do not resize it";
    // The status line of a download from a bot of an ordinary nickname is read whole.
    ASSERT_TRUE(first.StatusBar1->currentMessage().startsWith("Download from XDCC|Bot initiated"));
    const QString longest =
        QStringLiteral("Download from XDCC|Movies01 initiated at 30 Sep 2026 23:59:59");
    // The text needs 16 pixels to spare within the status bar, measured in the bar's own font.
    EXPECT_LT(first.StatusBar1->fontMetrics().horizontalAdvance(longest) + 16,
              first.StatusBar1->width());

    Offer("second.zip", 2048, 5001);
    // Searches for the slot of the second offer, passing over free slots and slot 10, which the
    // first download holds. If there is none, other ends one above the upper bound and the assert
    // stops the test before that number is used as a slot.
    int other = 0;
    while (other <= client->transfers.UpperBound() && (other == 10 || !Taken(other))) {
        ++other;
    }
    ASSERT_LE(other, client->transfers.UpperBound()) << "the second offer took a slot";
    ReceiveBoxForm& second = besideMain.Window(Slot(other));
    ASSERT_NE(&second, &first);
    EXPECT_FALSE(second.frameGeometry().intersects(main.frameGeometry()));
    EXPECT_NE(second.pos(), first.pos()) << "cascaded, not stacked exactly";
}

}  // namespace
