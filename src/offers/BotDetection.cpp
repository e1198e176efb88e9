/*
 * Decides which channel members count as offer bots, enters them in BotTable and queues the
 * requests for their pack lists. Names replies and joins both go through SearchTextIsInBot to
 * AddPossibleBot, which queues a request at once for a new nick but puts a known one on
 * WaitBotsList until a shared timer fires. Passive mode holds back only the requests; tables,
 * lists and counts are still kept. Departures leave the entry in place and change just its
 * presence and the colour of its offers.
 */
#include "offers/BotDetection.h"

#include "offers/ResetTables.h"
#include "offers/Tables.h"
#include "session/CommandRoads.h"
#include "session/General.h"
#include "session/GridColumns.h"
#include "session/LineParts.h"
#include "session/MainViewState.h"
#include "session/RandomSource.h"

BotDetection::BotDetection(CommandRoads& commands, const General& general, OfferTables& tables,
                           DebugViews& debug, GridViews& grids, WindowTexts& window,
                           RandomSource& random)
    : commands_(commands),
      general_(general),
      tables_(tables),
      debug_(debug),
      grids_(grids),
      window_(window),
      random_(random) {
    // Only a starting value: AddPossibleBot passes its own delay to start(), which replaces this
    // interval.
    waitBeforeAskingTimer_.setInterval(6000);
    connect(&waitBeforeAskingTimer_, &QTimer::timeout, this,
            &BotDetection::WaitBeforeAskingTimerTick);
}

QString BotDetection::ListRequest(const QString& nick) const {
    // The setting picks the form of the request: plain message text, or the same words passed
    // through CtcpQuoted.
    if (general_.Settings.msgoption) {
        return QStringLiteral("privmsg ") + nick + QStringLiteral(" :xdcc list");
    }
    return QStringLiteral("privmsg ") + nick + QStringLiteral(" :") +
           CtcpQuoted(QStringLiteral("xdcc list"));
}

bool BotDetection::PassiveMode() const {
    return general_.Settings.passive == 1;
}

// Recolours the description cells of every shown offer of the bot.
void BotDetection::ColourBotOffers(const QString& nick, bool present, const QColor& colour) {
    // Index 0 means that no bot has this nick, so members who are not bots can be passed in
    // freely.
    const int i = FindBot(tables_.BotTable, nick);
    if (i == 0) {
        return;
    }
    BotEntry& bot = tables_.BotTable[i];
    bot.Present = present;
    if (present) {
        emit BotPresent(i);
    }
    for (int p = 1; p <= bot.PacksUpperBound(); ++p) {
        const PackEntry& pack = bot.Packs[p];
        // A pack with row 0 has no line in the offers grid to colour.
        if (pack.OfferRow == 0) {
            continue;
        }
        grids_.msgOffers.SetCellForeColor(pack.OfferRow, OfferColumn::Description, colour);
    }
}

void BotDetection::WantBot(const QString& nick, const QString& channel) {
    // Lower case on both sides lets SearchTextIsInBot compare directly. Entries stay for the life
    // of this object.
    const std::pair<QString, QString> wanted{nick.toLower(), channel.toLower()};
    if (!wantedBots_.contains(wanted)) {
        wantedBots_.append(wanted);
    }
}

// ThisChannel must already be in lower case, as both callers pass it. The client's own nick is
// refused on either path, even if a filter word matches it.
bool BotDetection::SearchTextIsInBot(const QString& ThisNick, const QString& ThisChannel) const {
    const QStringList& channels = general_.Settings.ChannelNames;
    bool found =
        wantedBots_.contains({ThisNick.toLower(), ThisChannel}) && ThisNick != general_.CurrentNick;
    for (qsizetype i = 0; i < channels.size(); ++i) {
        if (channels[i].toLower() != ThisChannel) {
            continue;
        }
        const QString filter = general_.ChannelBotTexts.value(i);
        // Words count from 1 and one match is enough: with the filter "xdcc serv" the nick
        // "[XDCC]-01" is accepted through its first word.
        for (int k = 1;; ++k) {
            const QString word = GetWord(filter, k);
            if (word.isEmpty() || word == kNoWord) {
                break;
            }
            if (ThisNick.toLower().contains(word.toLower()) && ThisNick != general_.CurrentNick) {
                found = true;
            }
        }
    }
    return found;
}

void BotDetection::HandleNamesReply(const QString& line) {
    // In a names reply the words are server, number, own nick, channel type and then the channel.
    const QString channel = GetWord(line, 5).toLower();
    const QStringList names = TrailingText(line).split(QLatin1Char(' '));
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString name = names[i];
        // Only a blank ends a name; the end of the line ends the last one if it holds any.
        if (i == names.size() - 1 && name.isEmpty()) {
            break;
        }
        // Every mode prefix goes, several too: a half-op bot "%XDCC|Bot" is "XDCC|Bot".
        while (!name.isEmpty() && general_.NickPrefixes.contains(name.front())) {
            name.remove(0, 1);
        }
        if (SearchTextIsInBot(name, channel)) {
            AddPossibleBot(name, channel);
        }
    }
    SetBotTotalsText(window_.StatusBar, tables_);
}

void BotDetection::HandleJoin(const QString& line) {
    const QString nick = SenderNick(line);
    const QString channel = TrailingText(line).toLower();
    // Turns the offers of a returning bot blue. A nick not yet in the table is untouched here;
    // AddPossibleBot marks it present itself.
    MarkBotPresent(nick);
    if (SearchTextIsInBot(nick, channel)) {
        AddPossibleBot(nick, channel);
    }
    // Its join is the first the client hears of a bot that joins after the client did.
    if (const int b = FindBot(tables_.BotTable, nick); b != 0) {
        FromTheBot(tables_.BotTable[b], SenderUserHost(line));
    }
}

void BotDetection::AddPossibleBot(const QString& nick, const QString& channel) {
    const int known = FindBot(tables_.BotTable, nick);
    if (known != 0) {
        BotEntry& bot = tables_.BotTable[known];
        // A bot stays attached to the channel on which it was first found.
        if (bot.Channel != channel) {
            return;
        }
        // One entry and one list request per bot, however often it joins meanwhile.
        if (!bot.WaitsToBeAsked) {
            bot.WaitsToBeAsked = true;
            debug_.WaitBotsList.Append(nick);
        }
        random_.Reseed();
        const double r = random_.NextDouble();
        // One timer serves all waiting bots, and each further join starts it afresh, also for a
        // bot already on the list. A draw of 0.25 gives 15001 ms; the added 1 keeps a draw of 0
        // from giving a zero interval.
        waitBeforeAskingTimer_.start(static_cast<int>(r * 60000) + 1);
        return;
    }
    // The spare slot is filled first and becomes an entry with CommitSpare, whose index the signal
    // below hands on.
    BotEntry& bot = tables_.BotTable.Spare();
    bot.Nick = nick;
    bot.Channel = channel;
    bot.Present = true;
    bot.Packs.Clear();
    const int added = tables_.BotTable.CommitSpare();
    debug_.PossibleBotsList.Append(nick);
    if (!PassiveMode()) {
        commands_.QueueCommand(ListRequest(nick));
    }
    // Channels not in the table (settings changed since the welcome) have no row to count on.
    const int c = FindChannel(tables_.ChannelTable, channel);
    if (c != 0) {
        ChannelEntry& entry = tables_.ChannelTable[c];
        entry.PossibleBots += 1;
        grids_.msgChannels.WriteCell(entry.GridRow, ChannelColumn::PossibleBots,
                                     QString::number(entry.PossibleBots));
    }
    // Counted even when the channel has no row, so this total can exceed the sum over the
    // channels.
    tables_.PossibleBotCount += 1;
    emit BotPresent(added);
}

// Passive mode is read now, not when the bot began to wait. Even when nothing is asked, the flags
// and the list are cleared, so that a later join can put the bot on the list again.
void BotDetection::WaitBeforeAskingTimerTick() {
    for (const QString& nick : debug_.WaitBotsList.Items()) {
        if (!PassiveMode()) {
            commands_.QueueCommand(ListRequest(nick));
        }
        if (const int b = FindBot(tables_.BotTable, nick); b != 0) {
            tables_.BotTable[b].WaitsToBeAsked = false;
        }
    }
    // The timer is not single-shot and would go on firing without this.
    waitBeforeAskingTimer_.stop();
    debug_.WaitBotsList.Clear();
}

void BotDetection::MarkBotAbsent(const QString& nick) {
    ColourBotOffers(nick, false, OfferColours::SlateGrey);
}

void BotDetection::MarkBotPresent(const QString& nick) {
    ColourBotOffers(nick, true, OfferColours::Blue);
}
