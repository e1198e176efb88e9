#include "offers/BotDetection.h"

#include "offers/ResetTables.h"
#include "session/Client.h"
#include "session/GetWord.h"
#include "session/LineParts.h"

namespace {

QString ListRequest(const Client& client, const QString& nick) {
    if (client.general.Settings.msgoption) {
        return QStringLiteral("privmsg ") + nick + QStringLiteral(" :xdcc list");
    }
    const QChar c1(1);
    return QStringLiteral("privmsg ") + nick + QStringLiteral(" :") + c1 +
           QStringLiteral("xdcc list") + c1;
}

bool PassiveMode(const Client& client) {
    return client.general.Settings.passive == 1;
}

// Recolours the description cells of every shown offer of the bot.
void ColourBotOffers(Client& client, const QString& nick, bool present, const QColor& colour) {
    const int i = FindBot(client.general.Tables.BotTable, nick);
    if (i == 0) {
        return;
    }
    BotEntry& bot = client.general.Tables.BotTable[i];
    bot.Present = present;
    Grid& grid = client.view.msgOffers;
    for (int p = 1; p <= bot.PacksUpperBound(); ++p) {
        const PackEntry& pack = bot.Packs[static_cast<size_t>(p)];
        if (pack.OfferRow == 0) {
            continue;
        }
        grid.SetRow(pack.OfferRow);
        grid.SetCol(2);
        grid.SetCellForeColor(colour);
    }
}

}  // namespace

BotDetection::BotDetection(Client& client) : client_(client) {
    WaitBeforeAskingTimer.setInterval(6000);
    connect(&WaitBeforeAskingTimer, &QTimer::timeout, this,
            &BotDetection::WaitBeforeAskingTimerTick);
}

bool BotDetection::SearchTextIsInBot(const QString& ThisNick, const QString& ThisChannel) const {
    const General& general = client_.general;
    const QStringList& channels = general.Settings.ChannelNames;
    bool found = false;
    for (qsizetype i = 0; i < channels.size(); ++i) {
        if (channels[i].toLower() != ThisChannel) {
            continue;
        }
        const QString filter = general.ChannelBotTexts.value(i);
        for (int k = 1;; ++k) {
            const QString word = GetWord(filter, k);
            if (word.isEmpty() || word == kNoWord) {
                break;
            }
            if (ThisNick.toLower().contains(word.toLower()) && ThisNick != general.CurrentNick) {
                found = true;
            }
        }
    }
    return found;
}

void BotDetection::HandleNamesReply(const QString& line) {
    const QString channel = GetWord(line, 5).toLower();
    const QStringList names = TrailingText(line).split(QLatin1Char(' '));
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString name = names[i];
        // Only a blank ends a name; the end of the line ends the last one if it holds any.
        if (i == names.size() - 1 && name.isEmpty()) {
            break;
        }
        if (name.startsWith(QLatin1Char('@'))) {
            name.remove(0, 1);
        }
        if (name.startsWith(QLatin1Char('+'))) {
            name.remove(0, 1);
        }
        if (SearchTextIsInBot(name, channel)) {
            AddPossibleBot(name, channel);
        }
    }
    SetBotTotalsText(client_);
}

void BotDetection::HandleJoin(const QString& line) {
    const QString nick = SenderNick(line);
    const QString channel = TrailingText(line).toLower();
    MarkBotPresent(nick);
    if (SearchTextIsInBot(nick, channel)) {
        AddPossibleBot(nick, channel);
    }
}

void BotDetection::AddPossibleBot(const QString& nick, const QString& channel) {
    OfferTables& tables = client_.general.Tables;
    const int known = FindBot(tables.BotTable, nick);
    if (known != 0) {
        // A bot stays attached to the channel on which it was first found.
        if (tables.BotTable[known].Channel != channel) {
            return;
        }
        client_.view.WaitBotsList.Append(nick);
        client_.ReseedRandom();
        const double r = client_.random.generateDouble();
        WaitBeforeAskingTimer.start(static_cast<int>(r * 60000) + 1);
        return;
    }
    BotEntry& bot = tables.BotTable.Spare();
    bot.Nick = nick;
    bot.Channel = channel;
    bot.Present = true;
    bot.Packs.assign(1, PackEntry{});
    tables.BotTable.CommitSpare();
    client_.view.PossibleBotsList.Append(nick);
    if (!PassiveMode(client_)) {
        client_.commands.QueueCommand(ListRequest(client_, nick));
    }
    // Channels not in the table (settings changed since the welcome) have no row to count on.
    const int c = FindChannel(tables.ChannelTable, channel);
    if (c != 0) {
        ChannelEntry& entry = tables.ChannelTable[c];
        entry.PossibleBots += 1;
        client_.view.msgChannels.WriteCell(entry.GridRow, 3, QString::number(entry.PossibleBots));
    }
    tables.PossibleBotCount += 1;
}

void BotDetection::WaitBeforeAskingTimerTick() {
    if (!PassiveMode(client_)) {
        for (const QString& nick : client_.view.WaitBotsList.Items()) {
            client_.commands.QueueCommand(ListRequest(client_, nick));
        }
    }
    WaitBeforeAskingTimer.stop();
    client_.view.WaitBotsList.Clear();
}

void BotDetection::MarkBotAbsent(const QString& nick) {
    ColourBotOffers(client_, nick, false, OfferColours::SlateGrey);
}

void BotDetection::MarkBotPresent(const QString& nick) {
    ColourBotOffers(client_, nick, true, OfferColours::Blue);
}
