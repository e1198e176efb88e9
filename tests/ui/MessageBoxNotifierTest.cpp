/*
 * Shows message boxes through the notifier and checks that the call returns while the box is still
 * open, that a question is answered through its callback, and that the box gets a fitting width
 * and parent. The tests find the box among the application's top-level widgets, click one of its
 * buttons and then run the pending events, so that the next search starts with no box open.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <optional>

#include "support/QtPrinters.h"
#include "ui/MessageBoxNotifier.h"

namespace {

// Returns the first visible message box, or null when none is shown. Hidden boxes are passed over,
// since a closed one can stay in the list until it is deleted. With two boxes open the result
// would depend on the list's order, so a test closes one before it opens the next.
QMessageBox* OpenBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

}  // namespace

// The boxes return at once, so no event loop runs inside the handler that shows one.
TEST(MessageBoxNotifier, ShowsABoxAndReturnsAtOnce) {
    QWidget parent;
    MessageBoxNotifier notifier;
    notifier.SetParent(&parent);
    notifier.MessageBox(QStringLiteral("Error #10061\r\nrefused"), MessageIcon::Information,
                        QStringLiteral("Error"));
    QMessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr) << "the box is open after the call returned";
    EXPECT_EQ(box->text(), "Error #10061\r\nrefused");
    EXPECT_EQ(box->windowTitle(), "Error");
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    box->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
    EXPECT_EQ(OpenBox(), nullptr);
}

TEST(MessageBoxNotifier, AnswersAQuestionThroughItsCallback) {
    MessageBoxNotifier notifier;
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        std::optional<bool> answered;
        // The callback writes to a local of this pass, so it has to run before the pass ends; the
        // click below brings the answer before any further events are processed.
        notifier.AskYesNo(QStringLiteral("This will delete the file, continue?"),
                          MessageIcon::Exclamation, QStringLiteral("Cancel and Delete"),
                          [&answered](bool yes) { answered = yes; });
        EXPECT_FALSE(answered.has_value()) << "no answer before the user gives one";
        QMessageBox* box = OpenBox();
        ASSERT_NE(box, nullptr);
        box->button(answer)->click();
        ASSERT_TRUE(answered.has_value());
        EXPECT_EQ(*answered, answer == QMessageBox::Yes);
        QApplication::processEvents();
    }
}

TEST(MessageBoxNotifier, ShortTextLeavesRoomForALongerTitle) {
    QWidget parent;
    MessageBoxNotifier notifier;
    notifier.SetParent(&parent);
    const QString title = QStringLiteral("Gleaner v2.0.0 - Default EFNet Preferences");
    notifier.MessageBox(QStringLiteral("Ok"), MessageIcon::Information, title);
    QMessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr);
    // The text is two letters long, so the width has to come from the title: its own width plus
    // more than 100 pixels.
    EXPECT_GT(box->width(), box->fontMetrics().horizontalAdvance(title) + 100);
    box->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
}

// The preferences are a tool window over the main window: a box about them must not open behind
// them.
TEST(MessageBoxNotifier, ABoxOpensOverAShownToolWindowOfTheMainWindow) {
    QWidget main;
    auto* tool = new QWidget(&main, Qt::Tool);
    MessageBoxNotifier notifier;
    notifier.SetParent(&main);
    main.show();
    // The first pass has the tool window hidden and expects the main window as parent; the second
    // shows it and expects the tool window instead.
    for (const bool toolShown : {false, true}) {
        tool->setVisible(toolShown);
        notifier.MessageBox(QStringLiteral("Please enter a nickname"), MessageIcon::None,
                            QStringLiteral("Gleaner"));
        QMessageBox* box = OpenBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), toolShown ? tool : &main) << toolShown;
        box->button(QMessageBox::Ok)->click();
        QApplication::processEvents();
    }
}
