/*
 * Turns notices and yes/no questions into message box windows that are opened without waiting, so
 * an answer arrives later through a callback. Both methods build their box with MakeBox, which
 * chooses the icon and the window to lie over and widens the box for its title. A box deletes
 * itself when closed, so no pointer to it may be kept.
 */
#include "ui/MessageBoxNotifier.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>

namespace {

QMessageBox::Icon IconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Room beside the title for the window manager's buttons.
constexpr int kTitleBarExtra = 120;

// A box sizes itself to its text; a short text under a longer title would have the title cut.
void MakeRoomForTitle(QMessageBox* box, const QString& title) {
    // QMessageBox happens to use a grid layout; with another kind the box just keeps its own
    // width.
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid) {
        return;
    }
    const int width = box->fontMetrics().horizontalAdvance(title) + kTitleBarExtra;
    // A spacer without height in a new last row, across all columns, sets the least width: a title
    // of 200 pixels asks for 320. The grid takes ownership of it.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// A box over the main window would open behind a tool window of it that is shown (the
// preferences): it goes over that window instead.
QWidget* TopmostOwnWindow(QWidget* parent) {
    if (!parent) {
        return nullptr;
    }
    QWidget* topmost = parent;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->isVisible() && child->windowType() == Qt::Tool) {
            topmost = child;
        }
    }
    // The loop ends with the last visible tool window; an active one takes precedence over it.
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible() &&
                                                        active->parentWidget() == parent &&
                                                        active->windowType() == Qt::Tool) {
        topmost = active;
    }
    return topmost;
}

QMessageBox* MakeBox(const QString& text, MessageIcon icon, const QString& title,
                     QMessageBox::StandardButtons buttons, QWidget* parent) {
    auto* box = new QMessageBox(IconOf(icon), title, text, buttons, TopmostOwnWindow(parent));
    box->setAttribute(Qt::WA_DeleteOnClose);
    MakeRoomForTitle(box, title);
    return box;
}

}  // namespace

void MessageBoxNotifier::MessageBox(const QString& text, MessageIcon icon, const QString& title) {
    MakeBox(text, icon, title, QMessageBox::Ok, parent_)->open();
}

void MessageBoxNotifier::AskYesNo(const QString& text, MessageIcon icon, const QString& title,
                                  std::function<void(bool yes)> answered) {
    QMessageBox* box = MakeBox(text, icon, title, QMessageBox::Yes | QMessageBox::No, parent_);
    QObject::connect(box, &QMessageBox::finished, box,
                     [answered = std::move(answered)](int result) {
                         // Another result calls nothing, so callers must not count on an answer.
                         if (result == QMessageBox::Yes || result == QMessageBox::No) {
                             answered(result == QMessageBox::Yes);
                         }
                     });
    box->open();
}
