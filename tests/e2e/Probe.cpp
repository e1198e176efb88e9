/*
 * Plays a second IRC user: it logs on, waits for a bot's offer and fetches the file over a
 * separate socket. The waits for the welcome, the offer and the file poll Read, which splits the
 * incoming bytes into lines, answers PINGs and keeps the lines for the searches. LogOn has to come
 * first, then WaitForOffer, which stores the address, port and size that TakeOfferedFile uses.
 * Between these calls nothing is read, so a PING waits for the next one.
 */
#include "e2e/Probe.h"

#include <QtEndian>

#include "support/Peers.h"

Probe::Probe(QString nick, const QHostAddress& source) : nick_(std::move(nick)), source_(source) {}

void Probe::Send(const QString& line) {
    irc_.write(line.toUtf8() + "\r\n");
    irc_.flush();
}

void Probe::Read() {
    pending_ += irc_.readAll();
    for (qsizetype lf = pending_.indexOf('\n'); lf >= 0; lf = pending_.indexOf('\n')) {
        const QString line = QString::fromUtf8(pending_.left(lf)).trimmed();
        pending_.remove(0, lf + 1);
        // mid(5) keeps the parameter as it came: "PING :abc" is answered with "PONG :abc".
        if (line.startsWith(QLatin1String("PING "))) {
            Send(QStringLiteral("PONG ") + line.mid(5));
        }
        lines_ << line;
    }
}

bool Probe::LogOn(quint16 port, int timeoutMs) {
    if (!irc_.bind(source_)) {
        return false;
    }
    irc_.connectToHost(QHostAddress::LocalHost, port);
    if (!WaitUntil([this] { return irc_.state() == QAbstractSocket::ConnectedState; }, timeoutMs)) {
        return false;
    }
    Send(QStringLiteral("NICK ") + nick_);
    Send(QStringLiteral("USER probe 0 * :Gleaner test probe"));
    const QString welcome = QStringLiteral(" 001 ") + nick_ + QLatin1Char(' ');
    return WaitUntil(
        [this, &welcome] {
            Read();
            return !lines_.filter(welcome).isEmpty();
        },
        timeoutMs);
}

bool Probe::WaitForOffer(const QString& bot, int timeoutMs) {
    const QString offer = QLatin1Char(':') + bot + QLatin1Char('!');
    const QString marker = QStringLiteral(" :") + QChar(1) + QStringLiteral("DCC SEND ");
    const auto offered = [&] {
        Read();
        // Searched from the first line on, so an offer that came in before this call counts too.
        for (const QString& line : lines_) {
            const qsizetype at = line.indexOf(marker);
            if (!line.startsWith(offer) || at < 0) {
                continue;
            }
            // DCC SEND <name> <address as a number> <port> <size>
            const QStringList words = line.mid(at + marker.size()).chopped(1).split(' ');
            if (words.size() < 4) {
                continue;
            }
            // Counted from the end because a name may hold blanks: "lab file with spaces.bin
            // 2130706433 5000 307200" has seven words, which puts the address at index 4, here
            // 127.0.0.1.
            offerAddress_ = QHostAddress(words[words.size() - 3].toUInt());
            offerPort_ = static_cast<quint16>(words[words.size() - 2].toUInt());
            offerSize_ = words.last().toLongLong();
            return true;
        }
        return false;
    };
    return WaitUntil(offered, timeoutMs);
}

bool Probe::TakeOfferedFile(int timeoutMs) {
    QTcpSocket data;
    data.bind(source_);
    data.connectToHost(offerAddress_, offerPort_);
    qint64 received = 0;
    const auto complete = [&] {
        Read();
        const QByteArray bytes = data.readAll();
        if (!bytes.isEmpty()) {
            received += bytes.size();
            // DCC acknowledges the running total, not the last block, as 32 bits in network byte
            // order: after 1024 bytes the four bytes are 00 00 04 00.
            const quint32 acknowledged = qToBigEndian(static_cast<quint32>(received));
            data.write(reinterpret_cast<const char*>(&acknowledged), sizeof acknowledged);
            data.flush();
        }
        return received >= offerSize_;
    };
    const bool done = WaitUntil(complete, timeoutMs);
    // The bot closes once it has the last acknowledgement.
    WaitUntil([&data] { return data.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    // The result tells only whether the offered size was reached; a bot slow to close does not
    // change it.
    return done;
}
