#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class CommandRoads;
struct DebugViews;
struct GridViews;
struct WindowTexts;
class RandomSource;
struct General;
struct OfferTables;

// Recognises offer bots among channel members by the channels' filter texts, enters them in
// BotTable and queues their pack-list requests; follows their departures and returns.
class BotDetection : public QObject {
    Q_OBJECT
public:
    BotDetection(CommandRoads& commands, const General& general, OfferTables& tables,
                 DebugViews& debug, GridViews& grids, WindowTexts& window, RandomSource& random);

    bool SearchTextIsInBot(const QString& ThisNick, const QString& ThisChannel) const;
    void HandleNamesReply(const QString& line);
    void HandleJoin(const QString& line);
    void AddPossibleBot(const QString& nick, const QString& channel);
    void MarkBotAbsent(const QString& nick);
    void MarkBotPresent(const QString& nick);
    void WaitBeforeAskingTimerTick();
    // A bot named by a link is taken for one on that channel whatever the filter text says.
    void WantBot(const QString& nick, const QString& channel);

    const QTimer& WaitBeforeAskingTimer() const { return waitBeforeAskingTimer_; }

signals:
    // The bot at this BotTable index is on one of the channels now.
    void BotPresent(int botIndex);

private:
    QString ListRequest(const QString& nick) const;
    bool PassiveMode() const;
    void ColourBotOffers(const QString& nick, bool present, const QColor& colour);

    CommandRoads& commands_;
    const General& general_;
    OfferTables& tables_;
    DebugViews& debug_;
    GridViews& grids_;
    WindowTexts& window_;
    RandomSource& random_;
    QTimer waitBeforeAskingTimer_;
    // Nick and channel, both in lower case.
    QList<std::pair<QString, QString>> wantedBots_;
};
