#include "ui/MessageBoxNotifier.h"

#include <QMessageBox>

void MessageBoxNotifier::MessageBox(const QString& text, MessageIcon icon, const QString& title) {
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    switch (icon) {
        case MessageIcon::Information:
            shown = QMessageBox::Information;
            break;
        case MessageIcon::Exclamation:
            shown = QMessageBox::Warning;
            break;
        case MessageIcon::Critical:
            shown = QMessageBox::Critical;
            break;
        case MessageIcon::None:
            break;
    }
    QMessageBox box(shown, title, text, QMessageBox::Ok, parent_);
    box.exec();
}
