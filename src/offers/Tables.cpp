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

int FindBot(const BotTableType& bots, const QString& nick) {
    return FindLast(bots, nick, [](const BotEntry& bot) -> const QString& { return bot.Nick; });
}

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
