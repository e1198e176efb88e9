/*
 * Stores what a transfer's window shows and signals after each store, so a slot that reads the
 * getters back finds the new values.
 */
#include "transfers/TransferView.h"

void TransferView::SetProgress(qint64 max, qint64 value) {
    progressMax_ = max;
    progressValue_ = value;
    emit Changed();
}

void TransferView::SetCpsFast(bool fast) {
    cpsFast_ = fast;
    emit Changed();
}

void TransferView::SetColours(bool error) {
    errorColours_ = error;
    emit Changed();
}

void TransferView::Show() {
    visible_ = true;
    emit ShowRequested();
}

void TransferView::Hide() {
    visible_ = false;
    emit HideRequested();
}
