/*
 * Opens the context menu of the queues grid and checks that its one entry, followed by a file
 * dialog, records the chosen file for the pack in the clicked row. The fixture requests pack 1 and
 * shows the main window on the queues tab. Neither the menu nor the dialog blocks, so the test
 * finds them as child objects and works them through their actions and signals.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTemporaryDir>

#include "queues/QueueFixture.h"
#include "transfers/ChosenPartials.h"
#include "ui/GridView.h"
#include "ui/MainForm.h"
#include "ui/QueuesMenu.h"

namespace {

// The queues grid of the main window with the request of pack 1 in its first row.
class QueuesMenuTest : public QueueFixture {
protected:
    QueuesMenuTest()
        : form(client->view, client->general.Settings),
          menu(*form.msgQueues, client->chosenPartials, client->general.Settings) {
        Request(1);
        form.show();
        form.tabMain->setCurrentIndex(1);
    }
    // Gives the middle of a row in viewport coordinates. Grid rows count from 1 here, so grid row
    // 1 is model row 0.
    QPoint RowPoint(int gridRow) {
        const QModelIndex index = form.msgQueues->model()->index(gridRow - 1, 0);
        return form.msgQueues->visualRect(index).center();
    }
    MainForm form;
    QueuesMenu menu;
};

TEST_F(QueuesMenuTest, ResumeFromAFileHandsTheChosenFileToTheRowsPack) {
    const int row = Pack(1).QueueRow;
    // Row 0 would make RowPoint ask for model row -1, which has no place in the view.
    ASSERT_GT(row, 0);
    emit form.msgQueues->customContextMenuRequested(RowPoint(row));
    auto* shown = form.msgQueues->findChild<QMenu*>();
    ASSERT_NE(shown, nullptr) << "the right-click's menu";
    ASSERT_EQ(shown->actions().size(), 1);
    EXPECT_EQ(shown->actions().front()->text(), "Resume from a file...");
    EXPECT_TRUE(shown->isVisible()) << "shown without waiting for the user";

    QTemporaryDir elsewhere;
    const QString path = elsewhere.filePath("part.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("part");
    file.close();

    shown->actions().front()->trigger();
    QFileDialog* dialog = form.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible()) << "opened, and the window goes on";
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(client->chosenPartials.ChosenFor("XDCC|Bot", 1).isEmpty()) << "not yet chosen";
    // Emitting the signal stands in for the user's choice, and only now may the file be recorded
    // for the pack.
    emit dialog->fileSelected(path);
    EXPECT_EQ(client->chosenPartials.ChosenFor("XDCC|Bot", 1), path);
}

TEST_F(QueuesMenuTest, NoMenuBelowTheRows) {
    // The point lies just above the viewport's lower edge. The assert makes sure no row reaches
    // that far, or the null below would say nothing about empty space.
    const QPoint below(5, form.msgQueues->viewport()->height() - 2);
    ASSERT_FALSE(form.msgQueues->indexAt(below).isValid());
    EXPECT_EQ(menu.ShowAt(below), nullptr);
}

}  // namespace
