#pragma once

#include <QList>
#include <QString>
#include <QTcpSocket>
#include <memory>

#include "support/Peers.h"

// A real XDCC bot as the benchmark's sender: an ngircd on 127.0.0.1, the bot on it offering one
// file as many packs, and a small IRC client of the benchmark's own that asks for the packs and
// takes the ports of the bot's DCC offers, which the receivers then connect to.
class BotSender {
public:
    // program: the bot's binary; empty for Debian's iroffer on the PATH.
    BotSender(XdccBot::Kind kind, const QString& program);
    // The bot offers the file as this many packs at once, without a speed limit; on failure
    // says why in *error.
    bool Start(QString* error, const QString& file, int packs);
    // Holds the server and the bot to the CPUs named, as a remote bot's are its own.
    void RunOn(const QList<int>& cpus);
    // Asks for packs 1 to packs and returns the ports of the bot's offers, in any order; empty
    // with *error set when they did not all come in time.
    QList<quint16> Offer(QString* error, int packs);
    // Answers the server's PINGs that have come, without waiting: the server drops a client
    // that does not answer within seconds, and a bot may end the sends of one that left.
    void KeepAlive();

private:
    bool Register(QString* error);
    // The next line from the server within the deadline, answering its PINGs; empty when none.
    QString NextLine(int timeoutMs);
    void Send(const QString& line);

    NgircdServer server_;
    XdccBot bot_;
    QTcpSocket irc_;
    QByteArray pending_;
};
