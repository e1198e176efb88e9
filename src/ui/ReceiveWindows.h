#pragma once

#include <QObject>
#include <map>

class QWidget;
class ReceiveBoxForm;
class Transfer;
class TransferTable;
class TransferWindowActions;

// The transfer windows, one per slot: made the first time their slot's view asks to be shown,
// beside the main window, afterwards only shown and hidden where they are. Their buttons lead to
// the window actions.
class ReceiveWindows : public QObject {
    Q_OBJECT
public:
    ReceiveWindows(TransferTable& transfers, TransferWindowActions& actions, QWidget* mainWindow);

    // The window of the slot, made when it does not exist yet.
    ReceiveBoxForm& Window(Transfer& transfer);

private:
    void Watch(Transfer& transfer);
    // A new window opens beside the main window, each next one cascaded from the last.
    void Place(ReceiveBoxForm& window);

    TransferWindowActions& actions_;
    QWidget* mainWindow_;
    std::map<int, ReceiveBoxForm*> windows_;
    int made_ = 0;
};
