#pragma once

#include <QString>

struct BotEntry;

// The lines that ask a bot for a pack and to remove the user from its queue, in the form the bot
// asked for: a CTCP message when its request method is "ctcp", else a plain private message.
QString RequestLine(const BotEntry& bot, int number);
QString RemoveLine(const BotEntry& bot);
