#pragma once

#include <QWidget>

#include "platform/Notifier.h"

// Shows message boxes as real windows.
class MessageBoxNotifier final : public Notifier {
public:
    void SetParent(QWidget* parent) { parent_ = parent; }
    void MessageBox(const QString& text, MessageIcon icon, const QString& title) override;

private:
    QWidget* parent_ = nullptr;
};
