#pragma once

#include <QString>

class AppLog;
class Notifier;
class QueueTable;
class TransferTable;
struct OfferTables;
struct Settings;

// The transfer window's buttons: Cancel, and Cancel and Delete with its question, both through
// StopTransfer, which the automatic resume uses too.
class TransferWindowActions {
public:
    TransferWindowActions(AppLog& log, const Settings& settings, OfferTables& tables,
                          QueueTable& queueTable, TransferTable& transfers, Notifier& notifier);

    void StopTransfer(int i);
    void CancelButtonClick(int i);
    // Asks first; the transfer runs on until the answer is Yes.
    void CancelAndDeleteButtonClick(int i);

private:
    void CancelAndDelete(int i);

    AppLog& log_;
    const Settings& settings_;
    OfferTables& tables_;
    QueueTable& queueTable_;
    TransferTable& transfers_;
    Notifier& notifier_;
};
