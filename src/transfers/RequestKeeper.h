#pragma once

#include <QObject>
#include <QString>

#include "transfers/TransferOutcomes.h"

class KeptRequests;
class TcpSocket;
struct OfferTables;

// Keeps the requests under way as they move, so that a restart does not forget which bots are
// answering a request of ours: a request asked, queued at the bot or here, or resumed is kept; one
// that ended (its file arrived or failed, refused, cancelled, removed, timed out) is forgotten.
// Each is kept for the server the connection went to.
class RequestKeeper : public QObject {
    Q_OBJECT
public:
    RequestKeeper(KeptRequests& kept, const OfferTables& tables, const TcpSocket& serverConnection);

    // Bot b's offer of that name answers a request kept from before, of this server, made while
    // the bot had the user@host it has now.
    bool Expects(int b, const QString& offeredName) const;

    void OnRequestMoved(int b, int p);
    void OnTransferEnded(const TransferOutcome& outcome);
    void OnOfferRefused(const RefusedOffer& refused);
    void OnTransferCancelled(const TransferRecord& record);

private:
    QString Server() const;
    void EndTransfersRequest(const TransferRecord& record);

    KeptRequests& kept_;
    const OfferTables& tables_;
    const TcpSocket& serverConnection_;
};
