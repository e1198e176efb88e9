#pragma once

#include <QObject>
#include <map>

class QWidget;
class ReceiveBoxForm;
class Transfer;
class TransferTable;
class TransferWindowActions;

// The transfer windows, one per slot: made the first time their slot's view asks to be shown,
// afterwards only shown and hidden. Their buttons lead to the window actions.
class ReceiveWindows : public QObject {
    Q_OBJECT
public:
    ReceiveWindows(TransferTable& transfers, TransferWindowActions& actions, QWidget* mainWindow);

    // The window of the slot, made when it does not exist yet.
    ReceiveBoxForm& Window(Transfer& transfer);

private:
    void Watch(Transfer& transfer);

    TransferWindowActions& actions_;
    QWidget* mainWindow_;
    std::map<int, ReceiveBoxForm*> windows_;
};
