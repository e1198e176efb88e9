#include "ui/TrayIcon.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include "session/General.h"

TrayIcon::TrayIcon(const Settings& settings, QWidget& window)
    : settings_(settings), window_(window) {
    connect(&icon_, &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);
    menu_.addAction(QStringLiteral("Restore"), &window_, &QWidget::showNormal);
    menu_.addAction(QStringLiteral("Exit"), &window_, &QWidget::close);
    icon_.setContextMenu(&menu_);
}

bool TrayIcon::Checked() const {
    return settings_.trayminimise == 1;
}

void TrayIcon::ShowTrayIcon() {
    // Without a tray, hiding the window would leave nothing to bring it back with.
    if (!Checked() || !trayAvailable_()) {
        return;
    }
    QIcon icon = window_.windowIcon();
    if (icon.isNull()) {
        icon = window_.style()->standardIcon(QStyle::SP_ComputerIcon);
    }
    icon_.setIcon(icon);
    icon_.setToolTip(window_.windowTitle());
    icon_.show();
    // Hidden once the minimise has run its course: a minimise that the program asks for shows
    // the window again after its state changes.
    QTimer::singleShot(0, &window_, [this] {
        if (window_.isMinimized() && icon_.isVisible()) {
            window_.hide();
        }
    });
}

void TrayIcon::RemoveTrayIcon() {
    if (!Checked()) {
        return;
    }
    icon_.hide();
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::DoubleClick) {
        return;
    }
    // The state change that follows lays the window out and removes the icon.
    window_.showNormal();
}
