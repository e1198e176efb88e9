/*
 * Keeps the channel table and the channels grid in step with what the server reports.
 * QueueChannelJoins sends each configured name through JoinChannel, which adds a pending row;
 * HandleJoinResult later replaces that status with the outcome. Topic lines update the same row,
 * while kicks, parts and quits of others are passed to BotDetection. In passive mode the first
 * successful join also starts a one-time timer for a hint in the log.
 */
#include "offers/Channels.h"

#include "offers/BotDetection.h"
#include "offers/Tables.h"
#include "platform/TextTrim.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "session/General.h"
#include "session/GridColumns.h"
#include "session/LineParts.h"

namespace {

// The channel name goes between the two log texts: reply 471 for #a logs "Channel #a is full" and
// sets the status "Full".
struct JoinResult {
    const char* reply;
    const char* logBefore;
    const char* logAfter;
    const char* status;
};

// 366 closes the names list that a server sends after a successful join, so it stands for success
// here. Replies outside this table change nothing.
const JoinResult kJoinResults[] = {
    {"366", "Successfully joined ", "", "Joined"},
    {"474", "Banned from channel ", "", "Banned"},
    {"473", "Invite only channel ", "", "Invite only"},
    {"471", "Channel ", " is full", "Full"},
    {"405", "Error joining ", ": Too many channels", "Too many channels"},
    {"461", "Error joining ", "", "Error joining"},
    {"475", "Error joining ", "", "Error joining"},
    {"476", "Error joining ", "", "Error joining"},
    {"403", "Error joining ", "", "Error joining"},
};

}  // namespace

Channels::Channels(AppLog& log, CommandRoads& commands, const General& general, OfferTables& tables,
                   Grid& msgChannels, BotDetection& bots)
    : log_(log),
      commands_(commands),
      general_(general),
      tables_(tables),
      msgChannels_(msgChannels),
      bots_(bots) {
    passiveHintTimer_.setSingleShot(true);
    passiveHintTimer_.setInterval(kPassiveHintDelayMs);
    // The timer is a member, so the connection ends with this object and the captured pointer
    // stays valid for as long as the timer can fire.
    QObject::connect(&passiveHintTimer_, &QTimer::timeout, [this] { PassiveHintTimerTick(); });
}

void Channels::SetChannelStatus(const QString& channel, const QString& status) {
    // FindChannel gives 0 for a channel without an entry; such a status is dropped.
    const int i = FindChannel(tables_.ChannelTable, channel);
    if (i == 0) {
        return;
    }
    ChannelEntry& entry = tables_.ChannelTable[i];
    entry.Status = status;
    msgChannels_.WriteCell(entry.GridRow, ChannelColumn::Status, status);
}

void Channels::QueueChannelJoins() {
    // A timer still running from an earlier connection must not fire into this one; the flag then
    // allows one new hint.
    passiveHintTimer_.stop();
    passiveHintDue_ = true;
    for (const QString& name : general_.Settings.ChannelNames) {
        JoinChannel(name);
    }
}

void Channels::JoinChannel(const QString& name) {
    commands_.QueueCommand(QStringLiteral("join ") + name);
    ChannelEntry& entry = tables_.ChannelTable.Spare();
    entry.Name = name;
    entry.Status = QStringLiteral("Pending");
    entry.ServingBots = 0;
    entry.PossibleBots = 0;
    tables_.ChannelRowCount += 1;
    // Row 0 is left out of the numbering: the third channel gets row 3, and the grid is then set
    // to 4 rows.
    entry.GridRow = tables_.ChannelRowCount;
    // The cells are written from this copy, so nothing depends on what the reference stands for
    // once CommitSpare has run.
    const ChannelEntry written = entry;
    tables_.ChannelTable.CommitSpare();
    // The grid grows before the cells are written, so that the new row exists by then.
    msgChannels_.SetRows(tables_.ChannelRowCount + 1);
    msgChannels_.WriteCell(written.GridRow, ChannelColumn::Channel, written.Name);
    msgChannels_.WriteCell(written.GridRow, ChannelColumn::Topic, written.Topic);
    msgChannels_.WriteCell(written.GridRow, ChannelColumn::ServingBots,
                           QString::number(written.ServingBots));
    msgChannels_.WriteCell(written.GridRow, ChannelColumn::PossibleBots,
                           QString::number(written.PossibleBots));
    msgChannels_.WriteCell(written.GridRow, ChannelColumn::Status, written.Status);
}

void Channels::HandleJoinResult(const QString& line) {
    const QString reply = GetWord(line, 2);
    // Word 3 is the client's own nick, and the channel follows it.
    const QString channel = GetWord(line, 4);
    for (const JoinResult& result : kJoinResults) {
        if (reply != QLatin1String(result.reply)) {
            continue;
        }
        log_.AddToLog(QString::fromLatin1(result.logBefore) + channel +
                      QString::fromLatin1(result.logAfter));
        SetChannelStatus(channel, QString::fromLatin1(result.status));
        // Clearing the flag with the first join keeps later joins from restarting the minute.
        if (reply == QLatin1String("366") && general_.Settings.passive == 1 && passiveHintDue_) {
            passiveHintDue_ = false;
            passiveHintTimer_.start();
        }
        return;
    }
}

QStringList Channels::ChannelsWaitingForPosts() const {
    QStringList waiting;
    for (int i = 1; i < tables_.ChannelTable.UpperBound(); ++i) {
        const ChannelEntry& entry = tables_.ChannelTable[i];
        // Possible bots without any serving one mark a channel as waiting: 3 possible and 0
        // serving is listed, 3 and 1 is not.
        if (entry.Status == QLatin1String("Joined") && entry.PossibleBots > 0 &&
            entry.ServingBots == 0) {
            waiting << entry.Name;
        }
    }
    return waiting;
}

void Channels::PassiveHintTimerTick() {
    passiveHintTimer_.stop();
    // A minute has passed since the join, so both the setting and the connection are checked
    // again.
    if (general_.Settings.passive != 1 || !commands_.Connected()) {
        return;
    }
    const QStringList waiting = ChannelsWaitingForPosts();
    if (waiting.isEmpty()) {
        return;
    }
    log_.AddToLog(QStringLiteral("Passive mode is on: bots are not asked for their lists, so "
                                 "offers on ") +
                  waiting.join(QStringLiteral(", ")) +
                  QStringLiteral(" come only when a bot posts them. To ask the bots, turn "
                                 "off \"Passive Mode\" on the Options tab of Preferences and "
                                 "Connect again."));
}

void Channels::HandleKick(const QString& line) {
    const QString victim = GetWord(line, 4);
    // For anyone else the kick matters only if the victim is a known bot, whose offers then turn
    // grey.
    if (victim != general_.CurrentNick) {
        bots_.MarkBotAbsent(victim);
        return;
    }
    const QString channel = GetWord(line, 3);
    const QString reason = TrailingText(line);
    log_.AddToLog(QStringLiteral("Kicked from ") + channel + QStringLiteral(" by ") +
                  SenderNick(line) + QStringLiteral(": ") + reason);
    // The new status is no longer "Joined", which also takes the channel out of
    // ChannelsWaitingForPosts.
    SetChannelStatus(channel, QStringLiteral("Kicked: ") + reason);
}

void Channels::HandlePart(const QString& line) {
    const QString nick = SenderNick(line);
    if (nick.compare(general_.CurrentNick, Qt::CaseInsensitive) == 0) {
        log_.AddToLog(QStringLiteral("Left channel ") + GetWord(line, 3));
    }
    // Also reached for the client's own nick, where it has no effect unless that nick is in
    // BotTable.
    bots_.MarkBotAbsent(nick);
}

void Channels::HandleQuit(const QString& line) {
    bots_.MarkBotAbsent(SenderNick(line));
}

void Channels::HandleTopicReply(const QString& line) {
    // The numbered reply has the client's nick before the channel, hence word 4; a topic change
    // line has the channel as word 3.
    const int i = FindChannel(tables_.ChannelTable, GetWord(line, 4));
    if (i == 0) {
        return;
    }
    const QString topic = TrimLeadingBlanks(TrailingText(line));
    ChannelEntry& entry = tables_.ChannelTable[i];
    entry.Topic = topic;
    msgChannels_.WriteCell(entry.GridRow, ChannelColumn::Topic, topic);
}

void Channels::HandleTopicChange(const QString& line) {
    const int i = FindChannel(tables_.ChannelTable, GetWord(line, 3));
    if (i == 0) {
        return;
    }
    const QString topic = TrailingText(line);
    ChannelEntry& entry = tables_.ChannelTable[i];
    // An unchanged topic needs no grid write. An empty new topic differs from a set one and so
    // clears the cell.
    if (topic == entry.Topic) {
        return;
    }
    entry.Topic = topic;
    msgChannels_.WriteCell(entry.GridRow, ChannelColumn::Topic, topic);
    msgChannels_.WriteCell(entry.GridRow, ChannelColumn::ServingBots,
                           QString::number(entry.ServingBots));
    msgChannels_.WriteCell(entry.GridRow, ChannelColumn::PossibleBots,
                           QString::number(entry.PossibleBots));
}
