#pragma once

#include <QString>

class AppLog;
class BotDetection;
class CommandRoads;
class Grid;
struct General;
struct OfferTables;

// The configured channels on the server: their joins after the welcome, the join results,
// topics, kicks, parts and quits, kept in ChannelTable and the channels grid.
class Channels {
public:
    Channels(AppLog& log, CommandRoads& commands, const General& general, OfferTables& tables,
             Grid& msgChannels, BotDetection& bots);

    void QueueChannelJoins();
    void HandleJoinResult(const QString& line);
    void HandleKick(const QString& line);
    void HandlePart(const QString& line);
    void HandleQuit(const QString& line);
    void HandleTopicReply(const QString& line);
    void HandleTopicChange(const QString& line);

private:
    void SetChannelStatus(const QString& channel, const QString& status);

    AppLog& log_;
    CommandRoads& commands_;
    const General& general_;
    OfferTables& tables_;
    Grid& msgChannels_;
    BotDetection& bots_;
};
