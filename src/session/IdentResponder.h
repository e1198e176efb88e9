#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

#include "platform/TcpSocket.h"

class Notifier;
struct Settings;

// Answers the server's ident lookup (RFC 1413) with the `nick` setting. The listener becomes the
// one connection it accepts, so only the first lookup of a run is answered.
class IdentResponder : public QObject {
    Q_OBJECT
public:
    // The program listens on port 113 of every address; tests use port 0 on 127.0.0.1.
    IdentResponder(const TcpSocket& serverConnection, const Settings& settings, Notifier& notifier,
                   quint16 port, const QHostAddress& address);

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
    void ShowError(const QString& text);

    const TcpSocket& serverConnection_;
    const Settings& settings_;
    Notifier& notifier_;
    TcpSocket identWinsock_;
};
