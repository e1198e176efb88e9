#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpSocket>

// A plain IRC connection for end-to-end tests, from a loopback address of its own so that the
// bots count it as another person. It answers the server's PINGs, asks a bot for a pack, and
// takes the offered file when told to (until then the offer holds one of the bot's slots).
class Probe {
public:
    Probe(QString nick, const QHostAddress& source);

    // Connects and waits for the welcome.
    bool LogOn(quint16 port, int timeoutMs);
    void Send(const QString& line);
    // Waits for a DCC SEND offer from the bot.
    bool WaitForOffer(const QString& bot, int timeoutMs);
    // Connects to the offer, receives the whole file and acknowledges it; true when complete.
    bool TakeOfferedFile(int timeoutMs);

private:
    void Read();

    QString nick_;
    QHostAddress source_;
    QTcpSocket irc_;
    QByteArray pending_;
    QStringList lines_;
    QHostAddress offerAddress_;
    quint16 offerPort_ = 0;
    qint64 offerSize_ = 0;
};
