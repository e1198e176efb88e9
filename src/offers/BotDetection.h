#pragma once

#include <QString>
#include <QTimer>

class Client;

// Recognises offer bots among channel members by the channels' filter texts, enters them in
// BotTable and queues their pack-list requests; follows their departures and returns.
class BotDetection : public QObject {
    Q_OBJECT
public:
    explicit BotDetection(Client& client);

    bool SearchTextIsInBot(const QString& ThisNick, const QString& ThisChannel) const;
    void HandleNamesReply(const QString& line);
    void HandleJoin(const QString& line);
    void AddPossibleBot(const QString& nick, const QString& channel);
    void MarkBotAbsent(const QString& nick);
    void MarkBotPresent(const QString& nick);
    void WaitBeforeAskingTimerTick();

    QTimer WaitBeforeAskingTimer;

private:
    Client& client_;
};
