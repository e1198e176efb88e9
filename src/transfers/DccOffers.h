#pragma once

#include <QString>

class AppLog;
class CommandRoads;
class DiskSpaceWarning;
class TransferTable;
struct General;
struct OfferTables;

// DCC offers from bots: a SEND is relayed, resumed or taken at once into a transfer slot; an
// ACCEPT connects the slot that asked for the resume; a CHAT is refused. Only known offer bots
// may send.
class DccOffers {
public:
    DccOffers(AppLog& log, CommandRoads& commands, const General& general, OfferTables& tables,
              TransferTable& transfers, DiskSpaceWarning& diskSpace);

    void RequestSend(const QString& line);

private:
    void TakeOffer(const QString& nick, const QString& line, QString& fileName);
    void Relay(const QString& nick, const QString& fileName, const QString& line);
    void Accept(const QString& nick, const QString& line);

    AppLog& log_;
    CommandRoads& commands_;
    const General& general_;
    OfferTables& tables_;
    TransferTable& transfers_;
    DiskSpaceWarning& diskSpace_;
};

// The DCC address number as a dotted IPv4 address ("(" and ")" are ignored).
QString NumberToDottedAddress(const QString& text);
