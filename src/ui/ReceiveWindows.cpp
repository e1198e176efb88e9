/*
 * Connects each transfer slot's view signals to a window kept in a map under the slot's index. A
 * show request goes through Window, which builds, places and wires the window on first use. A hide
 * request only looks the window up. The lambdas hold the Transfer by reference, so a slot must
 * stay at its address while its signals can arrive.
 */
#include "ui/ReceiveWindows.h"

#include <QScreen>

#include "transfers/TransferTable.h"
#include "transfers/TransferWindowActions.h"
#include "ui/ReceiveBoxForm.h"
#include "ui/WindowPlacement.h"

ReceiveWindows::ReceiveWindows(TransferTable& transfers, TransferWindowActions& actions,
                               QWidget* mainWindow)
    : actions_(actions), mainWindow_(mainWindow) {
    for (Transfer& transfer : transfers.Transfers()) {
        Watch(transfer);
    }
    connect(&transfers, &TransferTable::SlotCreated, this, &ReceiveWindows::Watch);
}

void ReceiveWindows::Watch(Transfer& transfer) {
    const TransferView& view = transfer.View();
    connect(&view, &TransferView::ShowRequested, this, [this, &transfer] {
        ReceiveBoxForm& window = Window(transfer);
        window.MirrorTick();
        window.show();
        window.raise();
    });
    connect(&view, &TransferView::HideRequested, this, [this, &transfer] {
        // Looked up with find, not Window(), so a hide request for a slot never shown builds
        // nothing.
        if (const auto found = windows_.find(transfer.Index); found != windows_.end()) {
            found->second->MirrorTick();
            found->second->hide();
        }
    });
}

ReceiveBoxForm& ReceiveWindows::Window(Transfer& transfer) {
    // For a new index operator[] inserts a null pointer, and the reference lets the assignment
    // below fill that entry.
    auto& window = windows_[transfer.Index];
    if (!window) {
        window = new ReceiveBoxForm(transfer.View(), mainWindow_);
        Place(*window);
        // The click names the transfer the window shows at that moment.
        connect(window, &ReceiveBoxForm::CancelClicked, this,
                [this, &transfer] { actions_.CancelButtonClick(transfer.Ticket()); });
        connect(window, &ReceiveBoxForm::CancelAndDeleteClicked, this,
                [this, &transfer] { actions_.CancelAndDeleteButtonClick(transfer.Ticket()); });
    }
    return *window;
}

void ReceiveWindows::Place(ReceiveBoxForm& window) {
    // Counted before the early returns, so a window left unplaced still uses up a cascade step.
    const int index = made_++;
    if (!mainWindow_) {
        return;
    }
    const QScreen* screen = mainWindow_->screen();
    if (!screen) {
        return;
    }
    window.move(CascadePosition(mainWindow_->frameGeometry(), window.frameSize(),
                                screen->availableGeometry(), index));
}
