#include "session/Registration.h"

#include "offers/ResetTables.h"
#include "session/Client.h"
#include "session/GetWord.h"
#include "session/LineParts.h"

namespace {

// Writes a channel's status into its grid row, when the channel is known.
void SetChannelStatus(Client& client, const QString& channel, const QString& status) {
    const int i = FindChannel(client.general.Tables.ChannelTable, channel);
    if (i == 0) {
        return;
    }
    ChannelEntry& entry = client.general.Tables.ChannelTable[i];
    entry.Status = status;
    client.view.msgChannels.WriteCell(entry.GridRow, 4, status);
}

struct JoinResult {
    const char* reply;
    const char* logBefore;
    const char* logAfter;
    const char* status;
};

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

void Registration::HandleWelcome(const QString&) {
    client_.log.AddToLog(QStringLiteral("Successfully connected to server using nick ") +
                         client_.general.CurrentNick);
    client_.server.NoteRegistered();
    client_.beepGate.CloseGate();
    QueueChannelJoins();
}

void Registration::QueueChannelJoins() {
    OfferTables& tables = client_.general.Tables;
    Grid& grid = client_.view.msgChannels;
    for (const QString& name : client_.general.Settings.ChannelNames) {
        client_.commands.QueueCommand(QStringLiteral("join ") + name);
        ChannelEntry& entry = tables.ChannelTable.Spare();
        entry.Name = name;
        entry.Status = QStringLiteral("Pending");
        entry.ServingBots = 0;
        entry.PossibleBots = 0;
        tables.ChannelRowCount += 1;
        entry.GridRow = tables.ChannelRowCount;
        const ChannelEntry written = entry;
        tables.ChannelTable.CommitSpare();
        grid.SetRows(tables.ChannelRowCount + 1);
        grid.WriteCell(written.GridRow, 0, written.Name);
        grid.WriteCell(written.GridRow, 1, written.Topic);
        grid.WriteCell(written.GridRow, 2, QString::number(written.ServingBots));
        grid.WriteCell(written.GridRow, 3, QString::number(written.PossibleBots));
        grid.WriteCell(written.GridRow, 4, written.Status);
    }
}

void Registration::ReportNickProblem(const QString& line) {
    const QString reply = GetWord(line, 2);
    if (reply == QLatin1String("433")) {
        client_.log.AddToLog(QStringLiteral("Duplicate nickname. Generating random nickname"));
    } else if (reply == QLatin1String("436")) {
        client_.log.AddToLog(QStringLiteral("Nickname collision. Generating random nickname"));
    } else if (reply == QLatin1String("432")) {
        client_.log.AddToLog(QStringLiteral("Invalid nickname. Generating random nickname"));
    }
    ChooseRandomNick();
}

void Registration::ChooseRandomNick() {
    client_.ReseedRandom();
    QString nick;
    for (int i = 0; i < 8; ++i) {
        if (i == 4) {
            nick += QLatin1Char('-');
        }
        const double r = client_.random.generateDouble();
        nick += QChar(static_cast<char16_t>(static_cast<int>(r * 25) + 97));
    }
    client_.general.CurrentNick = nick;
    client_.commands.SendServerCommand(QStringLiteral("nick ") + nick);
}

void Registration::HandleJoinResult(const QString& line) {
    const QString reply = GetWord(line, 2);
    const QString channel = GetWord(line, 4);
    for (const JoinResult& result : kJoinResults) {
        if (reply != QLatin1String(result.reply)) {
            continue;
        }
        client_.log.AddToLog(QString::fromLatin1(result.logBefore) + channel +
                             QString::fromLatin1(result.logAfter));
        SetChannelStatus(client_, channel, QString::fromLatin1(result.status));
        return;
    }
}

void Registration::HandleServerError(const QString& line) {
    const Settings& settings = client_.general.Settings;
    TcpSocket& socket = client_.ServerConnection();
    if (line.contains(settings.version)) {
        client_.log.AddToLog(QStringLiteral("Successfully disconnected from ") + settings.server);
        socket.Close();
        return;
    }
    const qsizetype paren = line.indexOf(QLatin1Char('('));
    QString reason = line;
    if (paren >= 0) {
        reason = line.mid(paren + 1);
        reason.chop(1);
    }
    client_.log.AddToLog(QStringLiteral("Disconnected: ") + reason);
    // The server closed the link before its ERROR line came up the queue and a reconnect is
    // already waiting: the connection is still wanted.
    if (client_.server.ReconnectPending()) {
        return;
    }
    socket.Close();
    client_.view.ConnectButtonCaption.SetText(QStringLiteral("Connect"));
}

void Registration::HandleKick(const QString& line) {
    const QString victim = GetWord(line, 4);
    if (victim != client_.general.CurrentNick) {
        client_.botDetection.MarkBotAbsent(victim);
        return;
    }
    const QString channel = GetWord(line, 3);
    const QString reason = TrailingText(line);
    client_.log.AddToLog(QStringLiteral("Kicked from ") + channel + QStringLiteral(" by ") +
                         SenderNick(line) + QStringLiteral(": ") + reason);
    SetChannelStatus(client_, channel, QStringLiteral("Kicked: ") + reason);
}

void Registration::HandlePart(const QString& line) {
    const QString nick = SenderNick(line);
    if (nick.compare(client_.general.CurrentNick, Qt::CaseInsensitive) == 0) {
        client_.log.AddToLog(QStringLiteral("Left channel ") + GetWord(line, 3));
    }
    client_.botDetection.MarkBotAbsent(nick);
}

void Registration::HandleQuit(const QString& line) {
    client_.botDetection.MarkBotAbsent(SenderNick(line));
}

void Registration::HandleNoSuchNick(const QString& line) {
    const QString nick = GetWord(line, 4);
    if (nick.compare(client_.general.Settings.dccrelaynick, Qt::CaseInsensitive) == 0) {
        client_.log.AddToLog(nick + QStringLiteral(" is not on IRC"));
    }
}

void Registration::HandleWhoisUser(const QString& line) {
    client_.log.AddToLog(GetWord(line, 4) + QStringLiteral(" is on IRC"));
}

void Registration::HandleBadPing(const QString& line) {
    const QString lower = line.toLower();
    if (!lower.contains(QLatin1String("quote"))) {
        return;
    }
    const qsizetype pong = lower.indexOf(QLatin1String("pong"));
    client_.commands.SendServerCommand(pong < 0 ? lower : lower.mid(pong));
}

void Registration::HandlePassiveWarning(const QString& line) {
    client_.log.AddToLog(QStringLiteral("Warning: Server requires passive mode. "));
    client_.log.AddToLog(TrailingText(line));
}

void Registration::HandleTopicReply(const QString& line) {
    const int i = FindChannel(client_.general.Tables.ChannelTable, GetWord(line, 4));
    if (i == 0) {
        return;
    }
    QString topic = TrailingText(line);
    while (topic.startsWith(QLatin1Char(' '))) {
        topic.remove(0, 1);
    }
    ChannelEntry& entry = client_.general.Tables.ChannelTable[i];
    entry.Topic = topic;
    client_.view.msgChannels.WriteCell(entry.GridRow, 1, topic);
}

void Registration::HandleTopicChange(const QString& line) {
    const int i = FindChannel(client_.general.Tables.ChannelTable, GetWord(line, 3));
    if (i == 0) {
        return;
    }
    const QString topic = TrailingText(line);
    ChannelEntry& entry = client_.general.Tables.ChannelTable[i];
    if (topic == entry.Topic) {
        return;
    }
    entry.Topic = topic;
    Grid& grid = client_.view.msgChannels;
    grid.WriteCell(entry.GridRow, 1, topic);
    grid.WriteCell(entry.GridRow, 2, QString::number(entry.ServingBots));
    grid.WriteCell(entry.GridRow, 3, QString::number(entry.PossibleBots));
}
