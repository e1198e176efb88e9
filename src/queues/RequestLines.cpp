/*
 * Builds the raw server lines for requesting a pack and for leaving a bot's queue.
 */
#include "queues/RequestLines.h"

#include "offers/Tables.h"
#include "session/LineParts.h"

namespace {

// The method is compared in exact case. Sent plainly, pack 7 of Bot1 gives "privmsg Bot1 :xdcc
// send #7".
QString BotLine(const BotEntry& bot, const QString& command) {
    const bool ctcp = bot.RequestMethod == QLatin1String("ctcp");
    return QStringLiteral("privmsg ") + bot.Nick + QStringLiteral(" :") +
           (ctcp ? CtcpQuoted(command) : command);
}

}  // namespace

QString RequestLine(const BotEntry& bot, int number) {
    return BotLine(bot, QStringLiteral("xdcc send #") + QString::number(number));
}

QString RemoveLine(const BotEntry& bot) {
    return BotLine(bot, QStringLiteral("xdcc remove"));
}
