#include "BotSender.h"

#include <sched.h>

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <map>

namespace {

const QString kChannel = QStringLiteral("#bench");
const QString kBotNick = QStringLiteral("XDCC|Bench");
const QString kOwnNick = QStringLiteral("benchrecv");
constexpr int kOfferTimeoutMs = 60000;
// A bot not yet on the server is asked again after this.
constexpr int kAskAgainMs = 1000;

// The pack's name: one word, so that the offer's line needs no quotes.
QString PackName(int pack) {
    return QStringLiteral("bench-%1.bin").arg(pack);
}

// The pack and port of a "DCC SEND bench-N.bin ip port size" offer; pack 0 when the line is none.
std::pair<int, quint16> Offered(const QString& line) {
    static const QRegularExpression offer(
        QStringLiteral("\\x01DCC SEND \"?bench-(\\d+)\\.bin\"? (\\d+) (\\d+) (\\d+)\\x01"));
    const QRegularExpressionMatch match = offer.match(line);
    if (!match.hasMatch()) {
        return {0, 0};
    }
    return {match.captured(1).toInt(), match.captured(3).toUShort()};
}

}  // namespace

BotSender::BotSender(XdccBot::Kind kind, const QString& program) : bot_(kind, program) {}

bool BotSender::Start(QString* error, const QString& file, int packs) {
    if (!server_.Start(error, kChannel)) {
        return false;
    }
    bot_.maxKiBPerSecond = 0;
    bot_.slotCount = packs;
    bot_.packSource = file;
    std::vector<std::pair<QString, qint64>> files;
    for (int pack = 1; pack <= packs; ++pack) {
        files.emplace_back(PackName(pack), 0);
    }
    return bot_.Start(error, server_.Port(), kBotNick, kChannel, files) && Register(error);
}

void BotSender::RunOn(const QList<int>& cpus) {
    if (cpus.isEmpty()) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus) {
        CPU_SET(cpu, &set);
    }
    for (const qint64 pid : {bot_.ProcessId(), server_.ProcessId()}) {
        if (pid > 0) {
            ::sched_setaffinity(static_cast<pid_t>(pid), sizeof set, &set);
        }
    }
}

bool BotSender::Register(QString* error) {
    irc_.connectToHost(QStringLiteral("127.0.0.1"), server_.Port());
    if (!irc_.waitForConnected(5000)) {
        *error = QStringLiteral("no connection to ngircd");
        return false;
    }
    Send(QStringLiteral("NICK ") + kOwnNick);
    Send(QStringLiteral("USER bench 0 * :DCC benchmark"));
    // Asked before it has joined, a bot queues the request: its arrival in the channel, or its
    // name among those already there, is waited for.
    bool botThere = false;
    QDeadlineTimer deadline(kOfferTimeoutMs);
    while (!botThere && !deadline.hasExpired()) {
        const QString line = NextLine(1000);
        if (line.contains(QStringLiteral(" 001 "))) {
            Send(QStringLiteral("JOIN ") + kChannel);
        }
        botThere =
            (line.contains(QStringLiteral(" 353 ")) || line.contains(QStringLiteral(" JOIN "))) &&
            line.contains(kBotNick);
    }
    if (!botThere) {
        *error = QStringLiteral("the bot did not join ") + kChannel + QStringLiteral(": ") +
                 bot_.Log().right(2000);
    }
    return botThere;
}

// The packs are asked for one after the other, each when the one before is offered: a bot that
// cannot send at once queues a request, and holds only one queued request a person.
QList<quint16> BotSender::Offer(QString* error, int packs) {
    std::map<int, quint16> ports;
    const auto askNext = [this, &ports] {
        Send(QStringLiteral("PRIVMSG %1 :xdcc send #%2").arg(kBotNick).arg(ports.size() + 1));
    };
    askNext();
    QDeadlineTimer deadline(kOfferTimeoutMs);
    QDeadlineTimer askAgain(kAskAgainMs);
    bool refused = false;
    while (static_cast<int>(ports.size()) < packs && !deadline.hasExpired()) {
        const QString line = NextLine(200);
        // Asked too early: the bot is not on the server yet (401: no such nick), or still holds
        // its last send of the pack (it denies a second of the same one).
        refused = refused || line.contains(QStringLiteral(" 401 ")) ||
                  line.contains(QStringLiteral("already requested"));
        if (refused && askAgain.hasExpired()) {
            refused = false;
            askAgain.setRemainingTime(kAskAgainMs);
            askNext();
        }
        const auto [pack, port] = Offered(line);
        if (pack > 0 && !ports.contains(pack)) {
            ports[pack] = port;
            if (static_cast<int>(ports.size()) < packs) {
                askNext();
            }
        }
    }
    if (static_cast<int>(ports.size()) < packs) {
        *error = QStringLiteral("the bot offered %1 of %2 packs: ").arg(ports.size()).arg(packs) +
                 bot_.Log().right(2000);
        return {};
    }
    QList<quint16> offered;
    for (const auto& [pack, port] : ports) {
        offered << port;
    }
    return offered;
}

void BotSender::KeepAlive() {
    if (irc_.waitForReadyRead(0)) {
        pending_ += irc_.readAll();
    }
    while (!NextLine(0).isEmpty()) {
    }
}

QString BotSender::NextLine(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        const qsizetype end = pending_.indexOf('\n');
        if (end >= 0) {
            const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
            pending_.remove(0, end + 1);
            if (line.startsWith(QStringLiteral("PING "))) {
                Send(QStringLiteral("PONG ") + line.mid(5));
            }
            return line.isEmpty() ? QStringLiteral(" ") : line;
        }
        if (deadline.hasExpired() || !irc_.waitForReadyRead(static_cast<int>(
                                         std::max<qint64>(1, deadline.remainingTime())))) {
            return {};
        }
        pending_ += irc_.readAll();
    }
}

void BotSender::Send(const QString& line) {
    irc_.write((line + QStringLiteral("\r\n")).toUtf8());
    irc_.flush();
}
