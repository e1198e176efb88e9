#pragma once

#include <QObject>
#include <QString>

class BeepGate;
struct DebugViews;
struct GridViews;
struct WindowTexts;
class SoundPlayer;
struct General;
struct OfferTables;

// Turns the lines that bots send (pack, slots, bandwidth, request syntax, advertisement and
// closing lines) into their records and the offers grid; hands every other line of a known bot on
// as a queue notice.
class OfferParsing : public QObject {
    Q_OBJECT
public:
    OfferParsing(OfferTables& tables, DebugViews& debug, GridViews& grids, WindowTexts& window,
                 const General& general, const BeepGate& beepGate, SoundPlayer& sounds);

    void HandleBotMessage(const QString& line);
    // A known bot's line that the dispatcher has found to be no list line and no notice (a DCC
    // offer): it only counts as the bot's response.
    void NoteBotResponse(const QString& line);
    // The bot at this index counts as one that answered: its first line, or a link that names
    // it, which stands for its list.
    void NoteFirstResponse(int b);

signals:
    // A line of the known bot at this BotTable index that is no offer-list line.
    void QueueNoticeReceived(int botIndex, const QString& text);

private:
    // The BotTable index of the line's sender, 0 when it is no known bot or another user@host
    // holds its nick.
    int SendingBot(const QString& line);
    void HandlePackLine(int b, double number, const QString& text);
    void HandleSlotsLine(int b, const QString& text);
    void HandleRequestSyntaxLine(int b, const QString& text);
    void HandleAdvertisementLine(int b, const QString& text);
    void HandleClosingLine(int b);
    void BecomeServing(int b);
    void ScrollToNewest(int b);

    OfferTables& tables_;
    DebugViews& debug_;
    GridViews& grids_;
    WindowTexts& window_;
    const General& general_;
    const BeepGate& beepGate_;
    SoundPlayer& sounds_;
};
