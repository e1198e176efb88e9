#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/Notifier.h"

// Shows message boxes as real windows, window-modal over the main window but without an event
// loop of their own: the caller carries on at once.
class MessageBoxNotifier final : public Notifier {
public:
    void SetParent(QWidget* parent) { parent_ = parent; }
    void MessageBox(const QString& text, MessageIcon icon, const QString& title) override;
    void AskYesNo(const QString& text, MessageIcon icon, const QString& title,
                  std::function<void(bool yes)> answered) override;

private:
    QPointer<QWidget> parent_;
};
