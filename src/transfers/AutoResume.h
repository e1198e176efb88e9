#pragma once

#include <QString>

class AppLog;
class CommandRoads;
class QueueTable;
class TcpSocket;
class Transfer;
class TransferTable;
class TransferWindowActions;
struct OfferTables;

// The automatic resume of a broken download: once the client is on the server and the bot is
// present, the pack is requested again and the broken transfer stopped; the bot's new offer then
// resumes the partial file. A pack that is arriving in another transfer is not asked for again.
class AutoResume {
public:
    AutoResume(AppLog& log, CommandRoads& commands, OfferTables& tables, QueueTable& queueTable,
               TransferTable& transfers, const TcpSocket& serverConnection,
               TransferWindowActions& windowActions);

    // The tick of the transfer's tmrAutoResume.
    void tmrAutoResumeTick(Transfer& transfer);
    // The bot kept its index since the offer.
    void ReRequestPack(Transfer& transfer, int b);
    // The bot table was rebuilt since the offer: the pack is rebuilt from the transfer's copies.
    void ReRequestPackRelinked(Transfer& transfer, int b);

private:
    bool ArrivingElsewhere(const Transfer& transfer) const;
    void MarkOldRow(const Transfer& transfer);
    void RequestAgain(Transfer& transfer, int b);

    AppLog& log_;
    CommandRoads& commands_;
    OfferTables& tables_;
    QueueTable& queueTable_;
    TransferTable& transfers_;
    const TcpSocket& serverConnection_;
    TransferWindowActions& windowActions_;
};
