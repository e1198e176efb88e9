#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class AppLog;
class BotDetection;
class CommandRoads;
class Grid;
struct General;
struct OfferTables;

// The configured channels on the server: their joins after the welcome, the join results,
// topics, kicks, parts and quits, kept in ChannelTable and the channels grid.
class Channels : public QObject {
    Q_OBJECT
public:
    Channels(AppLog& log, CommandRoads& commands, const General& general, OfferTables& tables,
             Grid& msgChannels, BotDetection& bots);

    void QueueChannelJoins();
    // One channel's join and row, as the welcome queues them; also for a channel that a link
    // names once the connection has its joins.
    void JoinChannel(const QString& name);
    void HandleJoinResult(const QString& line);
    void HandleKick(const QString& line);
    void HandlePart(const QString& line);
    void HandleQuit(const QString& line);
    void HandleTopicReply(const QString& line);
    void HandleTopicChange(const QString& line);

    // In passive mode bots are not asked for their lists, and a newcomer may wait in vain for
    // offers: a minute after the first join, once per connection, a line says so where a joined
    // channel has possible bots and none has posted offers.
    static constexpr int kPassiveHintDelayMs = 60000;
    void PassiveHintTimerTick();
    const QTimer& PassiveHintTimer() const { return passiveHintTimer_; }

signals:
    // A channel of the table reads joined, pending, or why it could not be joined.
    void ChannelStatusChanged(const QString& channel);

private:
    void SetChannelStatus(const QString& channel, const QString& status);
    QStringList ChannelsWaitingForPosts() const;

    AppLog& log_;
    CommandRoads& commands_;
    const General& general_;
    OfferTables& tables_;
    Grid& msgChannels_;
    BotDetection& bots_;
    QTimer passiveHintTimer_;
    // Set at each connection's joins; the first join in passive mode starts the timer.
    bool passiveHintDue_ = false;
};
