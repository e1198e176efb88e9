#pragma once

#include <QObject>
#include <QString>

#include "transfers/TransferRecord.h"

class AppLog;
class DownloadRecord;
class Notifier;
class QueueTable;
class Transfer;
class TransferTable;
struct OfferTables;
struct Settings;
struct TransferTicket;

// The transfer window's buttons: Cancel, and Cancel and Delete with its question, both through
// StopTransfer, which the automatic resume uses too. The buttons name the transfer by its
// ticket: once that transfer has ended, a late click or answer acts on nothing.
class TransferWindowActions : public QObject {
    Q_OBJECT
public:
    TransferWindowActions(AppLog& log, const Settings& settings, OfferTables& tables,
                          QueueTable& queueTable, TransferTable& transfers, Notifier& notifier,
                          DownloadRecord& downloads);

    void StopTransfer(Transfer& transfer);
    void CancelButtonClick(const TransferTicket& ticket);
    // Asks first; the transfer runs on until the answer is Yes.
    void CancelAndDeleteButtonClick(const TransferTicket& ticket);

signals:
    // The user cancelled the transfer, and with it the request it answered.
    void TransferCancelled(const TransferRecord& record);

private:
    void CancelAndDelete(const TransferTicket& ticket);
    // Stops the transfer and tells of it, unless its request is being resumed: then only the
    // transfer stops. Whether it was.
    bool Cancel(Transfer& transfer);

    AppLog& log_;
    const Settings& settings_;
    OfferTables& tables_;
    QueueTable& queueTable_;
    TransferTable& transfers_;
    Notifier& notifier_;
    DownloadRecord& downloads_;
};
