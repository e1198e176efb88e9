/*
 * Turns a few server replies into log lines or a command sent back, working only from the text of
 * the line it is given and keeping no state between calls.
 */
#include "session/ServerReplies.h"

#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "session/General.h"
#include "session/LineParts.h"

// A missing nickname other than the relay one is passed over silently; the comparison ignores
// case, and the log shows the server's spelling.
void ServerReplies::HandleNoSuchNick(const QString& line) {
    const QString nick = GetWord(line, 4);
    if (nick.compare(settings_.dccrelaynick, Qt::CaseInsensitive) == 0) {
        log_.AddToLog(nick + QStringLiteral(" is not on IRC"));
    }
}

void ServerReplies::HandleWhoisUser(const QString& line) {
    log_.AddToLog(GetWord(line, 4) + QStringLiteral(" is on IRC"));
}

void ServerReplies::HandleBadPing(const QString& line) {
    const QString lower = line.toLower();
    if (!lower.contains(QLatin1String("quote"))) {
        return;
    }
    const qsizetype pong = lower.indexOf(QLatin1String("pong"));
    commands_.SendServerCommand(pong < 0 ? lower : lower.mid(pong));
}

void ServerReplies::HandlePassiveWarning(const QString& line) {
    log_.AddToLog(QStringLiteral("Warning: Server requires passive mode. "));
    log_.AddToLog(TrailingText(line));
}
