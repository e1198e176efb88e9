#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

class QWidget;
struct Settings;

// The main window's stand-in in the system tray while it is minimised with `trayminimise` on.
// Where the desktop has no tray, minimising just minimises.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(const Settings& settings, QWidget& window);

    // Whether the desktop has a tray now; asked at each minimise, since a panel may come later.
    void SetTrayAvailability(std::function<bool()> available) {
        trayAvailable_ = std::move(available);
    }

    // Shows the icon, with the window's caption as its tip, and hides the window.
    void ShowTrayIcon();
    void RemoveTrayIcon();
    bool IsShown() const { return icon_.isVisible(); }
    // The tray's report of a click: a double-click brings the window back; nothing else does.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    // The icon's context menu: "Restore" brings the window back, "Exit" closes it, which ends
    // the program.
    QMenu& Menu() { return menu_; }

private:
    bool Checked() const;

    const Settings& settings_;
    QWidget& window_;
    std::function<bool()> trayAvailable_ = &QSystemTrayIcon::isSystemTrayAvailable;
    QMenu menu_;
    QSystemTrayIcon icon_;
};
