// The main window laid out at real sizes: what shows, where, and what the user can reach.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

#include "queues/QueueColumns.h"
#include "session/GridColumns.h"
#include "support/TestClient.h"
#include "ui/GridView.h"
#include "ui/MainForm.h"
#include "ui/TrayIcon.h"

namespace {

class MainFormLayoutTest : public ::testing::Test {
protected:
    // The form is built on the client's view state and settings, so client has to be declared
    // before form. Showing it is needed because Qt reports the children of a hidden window as not
    // visible, and the checks would then find nothing to look at.
    MainFormLayoutTest() : form(client->view, client->general.Settings) {
        client.ApplyTestSettings();
        form.show();
    }

    void ResizeTo(int width, int height) {
        form.resize(width, height);
        // Layout work that Qt has posted as events is done here, before a test measures anything.
        QApplication::processEvents();
    }

    TestClient client;
    MainForm form;
};

QList<QWidget*> ShownChildren(QWidget* parent) {
    QList<QWidget*> shown;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child that is a window of its own, such as a dialog, has its geometry in screen
        // coordinates and cannot be compared with its siblings.
        if (child->isVisible() && !child->isWindow()) {
            shown.append(child);
        }
    }
    return shown;
}

// The caption a control shows and the room it has for it.
std::optional<std::pair<QString, int>> CaptionAndRoom(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // Part of a button's or a frame's width is not counted as room for its text; a label has
        // its full width.
        return std::pair{button->text(), button->width() - 4};
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return std::pair{label->text(), label->width()};
    }
    if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
        return std::pair{frame->title(), frame->width() - 16};
    }
    // Other kinds of widget have no caption to measure, and the caller skips that check for them.
    return std::nullopt;
}

// Every shown control lies inside its parent, has its caption's room, and overlaps no shown
// sibling; the frames lie over the tab strip by design.
void CheckControls(QWidget* parent, QWidget* tabStrip) {
    // Visibility is read anew on each call, so only the frames of the tab now selected are
    // checked.
    const QList<QWidget*> shown = ShownChildren(parent);
    for (QWidget* child : shown) {
        const QString name = child->objectName().isEmpty()
                                 ? QString::fromLatin1(child->metaObject()->className())
                                 : child->objectName();
        EXPECT_TRUE(parent->rect().contains(child->geometry()))
            << name.toStdString() << " leaves its parent";
        if (const auto caption = CaptionAndRoom(child)) {
            const int needed = child->fontMetrics().horizontalAdvance(caption->first);
            EXPECT_LE(needed, caption->second) << caption->first.toStdString() << " is cut";
            EXPECT_GE(child->height(), child->fontMetrics().height())
                << caption->first.toStdString() << " is cut";
        }
        for (QWidget* other : shown) {
            // Comparing the pointers looks at each pair once and skips the widget itself. A pair
            // with the tab strip in it is left out whichever of the two comes first.
            if (other <= child || child == tabStrip || other == tabStrip) {
                continue;
            }
            EXPECT_FALSE(child->geometry().intersects(other->geometry()))
                << name.toStdString() << " overlaps " << other->objectName().toStdString();
        }
        // Goes down into frames and into containers without a name; a named widget of another
        // kind, such as a grid, is checked as a whole and its inner parts are not. The tab strip
        // exists at the top level only, hence the null.
        if (qobject_cast<QGroupBox*>(child) || child->objectName().isEmpty()) {
            CheckControls(child, nullptr);
        }
    }
}

}  // namespace

TEST_F(MainFormLayoutTest, EveryTabFitsAtTheSmallestAMiddleAndTheLargestSize) {
    Grid& offers = client->view.msgOffers;
    // Row 0 is the heading, which leaves 40 packs: enough to need the vertical scroll bar even at
    // the largest size.
    offers.SetRows(41);
    for (int row = 1; row < 41; ++row) {
        offers.WriteCell(row, 2, QStringLiteral("A rather long description of pack %1").arg(row));
    }
    for (const QSize size : {QSize(750, 520), QSize(1100, 700), QSize(1500, 1105)}) {
        SCOPED_TRACE(size.width());
        ResizeTo(size.width(), size.height());
        // The sizes lie within the window's limits, the first and last exactly on them. If one
        // were adjusted, the checks below would measure a different size from the one named.
        ASSERT_EQ(form.size(), size);
        for (int tab = 1; tab <= 3; ++tab) {
            SCOPED_TRACE(tab);
            // SelectTab counts from 1, while the tab strip's own index counts from 0.
            client->view.SelectTab(tab);
            QApplication::processEvents();
            CheckControls(form.centralWidget(), form.tabMain);
        }
        client->view.SelectTab(1);
        QApplication::processEvents();
        // The vertical bar takes width from the columns, and they still have to fit beside it
        // without a horizontal bar.
        EXPECT_TRUE(form.msgOffers->verticalScrollBar()->isVisible());
        EXPECT_FALSE(form.msgOffers->horizontalScrollBar()->isVisible());
        EXPECT_TRUE(form.msgOffers->isColumnHidden(4)) << "Total Slots";
        EXPECT_FALSE(form.msgChannels->horizontalScrollBar()->isVisible());
        EXPECT_EQ(form.fraMessages->height(), 93) << "the log keeps its height";
        // Both buttons keep their distance from the right edge: in a window 750 wide Exit begins
        // at 675 and Help at 602, in one 1500 wide at 1425 and 1352.
        EXPECT_EQ(form.width() - form.ExitButton->x(), 75);
        EXPECT_EQ(form.width() - form.HelpButton->x(), 148);
    }
}

// The queues' statuses and numbers are read whole; the description gives way to them.
TEST_F(MainFormLayoutTest, QueueColumnsFitTheirTextsAndTheDescriptionTakesTheRest) {
    Grid& queues = client->view.msgQueues;
    const QStringList statuses = {QStringLiteral("Transfer Completed"),
                                  QStringLiteral("Corrupt (MD5 mismatch)"),
                                  QStringLiteral("Queued at position 12 of 40")};
    // One row more than there are statuses, because row 0 is the heading; for the same reason row
    // 1 shows statuses[0].
    queues.SetRows(static_cast<int>(statuses.size()) + 1);
    for (int row = 1; row <= statuses.size(); ++row) {
        queues.WriteCell(row, QueueColumn::Name, QStringLiteral("XDCC|Bot%1").arg(row));
        queues.WriteCell(row, QueueColumn::Description,
                         QStringLiteral("A rather long description of the file asked for"));
        queues.WriteCell(row, QueueColumn::Status, statuses[row - 1]);
    }
    client->view.SelectTab(2);
    for (const QSize size : {QSize(750, 520), QSize(1123, 600), QSize(1500, 1105)}) {
        SCOPED_TRACE(size.width());
        ResizeTo(size.width(), size.height());
        const QFontMetrics metrics(form.msgQueues->font());
        for (const QString& status : statuses) {
            // The column must be wider than the text, not merely equal to it, as a cell that just
            // fits its text has nothing left for a margin.
            EXPECT_GT(form.msgQueues->columnWidth(QueueColumn::Status),
                      metrics.horizontalAdvance(status))
                << status.toStdString();
        }
        // The wide status column must not push the grid past its frame, so the description has to
        // shrink, even at 750.
        EXPECT_FALSE(form.msgQueues->horizontalScrollBar()->isVisible());
    }
    // A status that grows later widens its column at once.
    const QString longer = QStringLiteral("Transfer failed: the bot closed the connection");
    // No events are processed between this write and the check, so the column has to widen during
    // the write itself and not at some later layout.
    queues.WriteCell(1, QueueColumn::Status, longer);
    EXPECT_GT(form.msgQueues->columnWidth(QueueColumn::Status),
              QFontMetrics(form.msgQueues->font()).horizontalAdvance(longer));
}

// A size beyond a limit is moved to that limit in both directions, so 300 by 200 becomes 750 by
// 520 and 3000 by 2000 becomes 1500 by 1105.
TEST_F(MainFormLayoutTest, WindowSizeStaysWithinItsLimits) {
    ResizeTo(300, 200);
    EXPECT_EQ(form.size(), QSize(750, 520));
    ResizeTo(3000, 2000);
    EXPECT_EQ(form.size(), QSize(1500, 1105));
}

TEST_F(MainFormLayoutTest, TabsShowTheirFramesAndOnlyTheFirstEnablesFind) {
    // Collects the titles of the visible frames in the fixed order of this list, so the
    // comparisons do not depend on the order in which frames are shown.
    const auto shown = [this] {
        QStringList names;
        for (QGroupBox* frame : {form.fraChannels, form.fraOffers, form.fraQueued, form.fraDebug,
                                 form.fraServerWindow}) {
            if (frame->isVisible()) {
                names << frame->title();
            }
        }
        return names;
    };
    EXPECT_EQ(shown(), QStringList({"Channels", "Offers - Double-click to Request"}));
    EXPECT_TRUE(form.txtFind->isEnabled());
    // Here the tab strip is changed directly, as a click would do it, with indexes from 0.
    // Returning to the first tab at the end shows that the search field is enabled again and not
    // just left on from the start.
    form.tabMain->setCurrentIndex(1);
    EXPECT_EQ(shown(), QStringList({"Queued - Double-click to Remove", "Debug Information"}));
    EXPECT_FALSE(form.txtFind->isEnabled());
    form.tabMain->setCurrentIndex(2);
    EXPECT_EQ(shown(), QStringList{"Server Window"});
    EXPECT_FALSE(form.txtFind->isEnabled());
    form.tabMain->setCurrentIndex(0);
    EXPECT_TRUE(form.txtFind->isEnabled());
}

TEST_F(MainFormLayoutTest, LogStaysAtItsNewestLineThroughResizes) {
    for (int i = 1; i <= 40; ++i) {
        client->log.AddToLog(QStringLiteral("line %1").arg(i));
    }
    for (const QSize size : {QSize(1500, 1105), QSize(750, 520), QSize(1000, 800)}) {
        ResizeTo(size.width(), size.height());
        // Rows count from 0, so this is the fortieth line. Growing and shrinking the window both
        // have to keep it inside the viewport.
        const QModelIndex newest = form.LogList->model()->index(39, 0);
        EXPECT_TRUE(form.LogList->viewport()->rect().contains(form.LogList->visualRect(newest)))
            << size.width();
    }
}

TEST_F(MainFormLayoutTest, MinimisingGoesToTheTrayOnlyWithTheSettingOnAndATray) {
    // The answer is supplied by the test, so the result does not depend on whether the desktop
    // running it has a tray.
    form.Tray().SetTrayAvailability([] { return true; });
    client->general.Settings.trayminimise = 0;
    form.showMinimized();
    // The change to the minimised state is handled through events, so the tray and the window are
    // only looked at after these have run.
    QApplication::processEvents();
    EXPECT_FALSE(form.Tray().IsShown());
    EXPECT_TRUE(form.isVisible()) << "minimised the usual way";
    form.showNormal();

    client->general.Settings.trayminimise = 1;
    form.showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(form.Tray().IsShown());
    EXPECT_FALSE(form.isVisible());
    // Only a double click brings the window back; a single, right or middle click leaves it hidden
    // and the icon in place.
    for (const auto reason :
         {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}) {
        form.Tray().OnActivated(reason);
        EXPECT_FALSE(form.isVisible()) << reason;
        EXPECT_TRUE(form.Tray().IsShown()) << reason;
    }
    form.Tray().OnActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(form.isVisible());
    // The window has to come back at its normal size and not just as a minimised entry in the task
    // bar.
    EXPECT_FALSE(form.isMinimized());
    EXPECT_FALSE(form.Tray().IsShown());

    // The icon's menu brings the window back too.
    const QList<QAction*> menu = form.Tray().Menu().actions();
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0]->text(), "Restore");
    EXPECT_EQ(menu[1]->text(), "Exit");
    form.showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(form.Tray().IsShown());
    menu[0]->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Tray().IsShown());

    // Without a tray the window must stay reachable.
    form.Tray().SetTrayAvailability([] { return false; });
    // The setting is still on here, so only the absent tray keeps the window from being hidden
    // with no icon left to restore it.
    form.showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(form.Tray().IsShown());
    EXPECT_TRUE(form.isVisible());

    menu[1]->trigger();  // Exit: the window closes, which ends the program
    EXPECT_FALSE(form.isVisible());
}
