/*
 * Finds bots through two hashes, by exact and by case-folded nick, and channels by a scan; in both
 * the last match wins and 0 means none.
 */
#include "offers/Tables.h"

namespace {

template <typename Table, typename Key>
int FindLast(const Table& table, const QString& wanted, Key key) {
    int found = 0;
    for (int i = 1; i <= table.UpperBound(); ++i) {
        if (key(table[i]).compare(wanted, Qt::CaseInsensitive) == 0) {
            found = i;
        }
    }
    return found;
}

}  // namespace

void BotTableType::Reset() {
    rows_.Reset();
    byFoldedNick_.clear();
    byNick_.clear();
}

int BotTableType::CommitSpare() {
    // Copied before the commit, after which Spare() is the new empty entry and the rows may have
    // moved in memory.
    const QString nick = rows_.Spare().Nick;
    const int i = rows_.CommitSpare();
    // A later bot of the same nick is the one found, as a scan from the top finds the last.
    byFoldedNick_.insert(Folded(nick), i);
    byNick_.insert(nick, i);
    return i;
}

int FindBot(const BotTableType& bots, const QString& nick) {
    return bots.FindIgnoringCase(nick);
}

// Changes the bot on first contact: an empty UserHost takes the given one and the answer is true.
bool FromTheBot(BotEntry& bot, const QString& userHost) {
    if (bot.UserHost.isEmpty()) {
        bot.UserHost = userHost;
        return true;
    }
    return bot.UserHost.compare(userHost, Qt::CaseInsensitive) == 0;
}

int FindChannel(const ChannelTableType& channels, const QString& name) {
    return FindLast(channels, name,
                    [](const ChannelEntry& channel) -> const QString& { return channel.Name; });
}
