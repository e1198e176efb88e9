#include "ui/MessageBoxNotifier.h"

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

QMessageBox* MakeBox(const QString& text, MessageIcon icon, const QString& title,
                     QMessageBox::StandardButtons buttons, QWidget* parent) {
    auto* box = new QMessageBox(IconOf(icon), title, text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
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
                         if (result == QMessageBox::Yes || result == QMessageBox::No) {
                             answered(result == QMessageBox::Yes);
                         }
                     });
    box->open();
}
