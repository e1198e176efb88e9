#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include "platform/TcpSocket.h"

class AppLog;
class Notifier;
struct Settings;

// Answers the server's ident lookup (RFC 1413) with the `nick` setting. It listens only while the
// connection registers, takes a connection only from the server's own address, answers once for
// the port pair of the IRC connection (any other pair is no user of ours), then closes and
// listens no more: nobody else learns who runs the client, or keeps its port.
class IdentResponder : public QObject {
    Q_OBJECT
public:
    // The program listens on port 113 of every address; tests use port 0 on 127.0.0.1.
    IdentResponder(const TcpSocket& serverConnection, const Settings& settings, AppLog& log,
                   Notifier& notifier, quint16 port, const QHostAddress& address);

    // A query longer than this without its line end is no query.
    static constexpr qsizetype kLongestQuery = 1000;

    // Starts listening, for the registration of a connection; a port that cannot be taken is
    // logged once until it can be ("Ident port in use", "Ident port unavailable"), and the
    // client goes on without.
    void Start();
    // Stops listening, or ends the lookup under way.
    void Stop();
    // Starts listening; returns 0 or the socket error number (TcpSocket::kAddressInUse when the
    // port is taken).
    int Listen();
    // The port listened on or connected through (the one chosen, after listening on port 0).
    quint16 LocalPort() const { return identWinsock_.LocalPort(); }
    int State() const { return identWinsock_.State(); }
    QString LastErrorText() const { return identWinsock_.LastErrorText(); }

    // Socket events.
    void OnConnectionRequest();
    void OnDataArrival();
    void OnError(int number, const QString& description);

private:
    bool FromServer(const QHostAddress& address) const;
    QString Answer(const QString& query) const;
    void ShowError(const QString& text);

    const TcpSocket& serverConnection_;
    const Settings& settings_;
    AppLog& log_;
    Notifier& notifier_;
    TcpSocket identWinsock_;
    QByteArray query_;
    int lastListenError_ = 0;
};
