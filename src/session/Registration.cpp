/*
 * Introduces the client to the server and reacts to the replies about its nickname and prefixes.
 * CurrentNick holds the nickname last asked for: OnConnect takes it from the settings,
 * ChooseRandomNick replaces it after a refusal, and the welcome message reports it. A refusal of
 * the random nickname leads back through ReportNickProblem to another one.
 */
#include "session/Registration.h"

#include "platform/TcpSocket.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "session/General.h"
#include "session/LineParts.h"
#include "session/RandomSource.h"

Registration::Registration(AppLog& log, CommandRoads& commands, General& general,
                           RandomSource& random, const TcpSocket& serverConnection)
    : log_(log),
      commands_(commands),
      general_(general),
      random_(random),
      serverConnection_(serverConnection) {}

void Registration::OnConnect() {
    const Settings& settings = general_.Settings;
    general_.CurrentNick = settings.nick;
    // Prefixes named by an earlier server must not carry over; the default holds until this server
    // sends its own.
    general_.NickPrefixes = kDefaultNickPrefixes;
    commands_.SendServerCommand(QStringLiteral("nick ") + settings.nick);
    commands_.SendServerCommand(QStringLiteral("user ") + settings.nick + QLatin1Char(' ') +
                                serverConnection_.LocalHostName() + QLatin1Char(' ') +
                                serverConnection_.RemoteHost + QStringLiteral(" :") +
                                settings.version);
    commands_.LinkUp();
}

void Registration::HandleWelcome(const QString&) {
    log_.AddToLog(QStringLiteral("Successfully connected to server using nick ") +
                  general_.CurrentNick);
    emit Welcomed();
}

void Registration::HandleServerSupport(const QString& line) {
    // The parameters before the trailing text; "PREFIX=" with nothing after it means none.
    const qsizetype trailing = line.indexOf(QLatin1String(" :"), 1);
    const QStringList words =
        line.left(trailing < 0 ? line.size() : trailing).split(QLatin1Char(' '));
    for (const QString& word : words) {
        if (!word.startsWith(QLatin1String("PREFIX="))) {
            continue;
        }
        const qsizetype close = word.indexOf(QLatin1Char(')'));
        // In "PREFIX=(ov)@+" the parenthesis closes at index 10, so "@+" remains. Without one, all
        // that follows the seven characters of "PREFIX=" is taken.
        general_.NickPrefixes = close < 0 ? word.mid(7) : word.mid(close + 1);
        return;
    }
}

void Registration::ReportNickProblem(const QString& line) {
    const QString reply = GetWord(line, 2);
    if (reply == QLatin1String("433")) {
        log_.AddToLog(QStringLiteral("Duplicate nickname. Generating random nickname"));
    } else if (reply == QLatin1String("436")) {
        log_.AddToLog(QStringLiteral("Nickname collision. Generating random nickname"));
    } else if (reply == QLatin1String("432")) {
        log_.AddToLog(QStringLiteral("Invalid nickname. Generating random nickname"));
    }
    // Runs for any reply routed here; a number other than the three above just goes unexplained in
    // the log.
    ChooseRandomNick();
}

void Registration::ChooseRandomNick() {
    random_.Reseed();
    QString nick;
    for (int i = 0; i < 8; ++i) {
        // The hyphen goes in before the fifth letter, giving nine characters in the form
        // "abcd-efgh".
        if (i == 4) {
            nick += QLatin1Char('-');
        }
        const double r = random_.NextDouble();
        // r stays below 1, so r * 25 truncates to 0 to 24, which gives 'a' to 'y'; 0.5 gives 12 +
        // 97 = 109, 'm'.
        nick += QChar(static_cast<char16_t>(static_cast<int>(r * 25) + 97));
    }
    general_.CurrentNick = nick;
    commands_.SendServerCommand(QStringLiteral("nick ") + nick);
}
