#pragma once

#include <QString>

class Client;

// Turns the lines that bots send (pack, slots, bandwidth, request syntax, advertisement and
// closing lines) into their records and the offers grid.
class OfferParsing {
public:
    explicit OfferParsing(Client& client) : client_(client) {}

    void HandleBotMessage(const QString& line);

private:
    void NoteFirstResponse(int b);
    void HandlePackLine(int b, double number, const QString& text);
    void HandleSlotsLine(int b, const QString& text);
    void HandleRequestSyntaxLine(int b, const QString& text);
    void HandleAdvertisementLine(int b, const QString& text);
    void HandleClosingLine(int b);
    void BecomeServing(int b);
    void ScrollToNewest(int b);

    Client& client_;
};
