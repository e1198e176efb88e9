#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>
#include <algorithm>
#include <functional>

#include "platform/TcpSocket.h"

// A server connection without a network: the test opens it, feeds it bytes, closes it from the
// peer's side and reads back what the client sent. Like the real socket, a socket the client has
// closed raises no more events.
class ScriptedSocket final : public TcpSocket {
public:
    int State() const override { return state; }
    quint16 LocalPort() const override { return 1025; }
    QString LocalHostName() const override { return QStringLiteral("testhost"); }
    QHostAddress LocalAddress() const override { return QHostAddress(QHostAddress::LocalHost); }
    QHostAddress PeerAddress() const override { return peerAddress; }
    QString EncryptionText() const override { return encryption; }
    void RefusePending() override {
        if (state == sckConnectionPending) {
            state = sckListening;
        }
    }
    int Listen() override {
        ++listenCalls;
        if (refuseListen) {
            return kAddressInUse;
        }
        state = sckListening;
        return 0;
    }
    bool Accept() override {
        if (state != sckConnectionPending) {
            return false;
        }
        state = sckConnected;
        return true;
    }
    void Connect() override {
        ++connectCalls;
        state = sckConnecting;
    }
    void Close() override {
        state = sckClosed;
        incoming.clear();
    }
    void SendData(const QByteArray& bytes) override {
        if (state != sckConnected) {
            return;
        }
        sent += bytes;
        if (onSend) {
            onSend(bytes);
        }
    }
    QByteArray GetData(qint64 maxBytes = -1) override {
        const qsizetype taken =
            maxBytes < 0 ? incoming.size() : std::min(incoming.size(), maxBytes);
        QByteArray bytes = incoming.left(taken);
        incoming.remove(0, taken);
        return bytes;
    }

    QByteArray Peek(qint64 maxBytes) override {
        // All of it is shared rather than copied: a look at megabytes costs nothing.
        return maxBytes >= incoming.size() ? incoming : incoming.left(maxBytes);
    }

    qint64 Read(char* data, qint64 maxBytes) override {
        const QByteArray bytes = GetData(maxBytes);
        std::copy(bytes.begin(), bytes.end(), data);
        return bytes.size();
    }

    // The peer's side.
    // A peer connects to the listening socket.
    void PeerConnects() {
        if (state != sckListening) {
            return;
        }
        state = sckConnectionPending;
        emit ConnectionRequest();
    }
    void Open() {
        if (state == sckClosed) {
            return;
        }
        state = sckConnected;
        emit Connected();
    }
    void Receive(const QByteArray& bytes) {
        if (state == sckClosed) {
            return;
        }
        incoming += bytes;
        emit DataArrival(incoming.size());
    }
    void PeerClose() {
        if (state != sckConnected) {
            return;
        }
        state = sckClosing;
        emit Closed();
    }
    void Fail(int number, const QString& description) {
        if (state == sckClosed) {
            return;
        }
        state = sckError;
        emit Error(number, description);
    }
    // What the client sent, one entry per CR LF terminated line; clears the record.
    QStringList TakeSentLines() {
        QStringList lines;
        qsizetype at = 0;
        for (qsizetype end = sent.indexOf("\r\n"); end >= 0; end = sent.indexOf("\r\n", at)) {
            lines << QString::fromUtf8(sent.mid(at, end - at));
            at = end + 2;
        }
        sent.clear();
        return lines;
    }

    int state = sckClosed;
    int connectCalls = 0;
    int listenCalls = 0;
    bool refuseListen = false;
    // The server's address, as the connection to it reports it.
    QHostAddress peerAddress = QHostAddress(QHostAddress::LocalHost);
    // The protocol and cipher the connection reports; empty: a plain connection.
    QString encryption;
    QByteArray sent;
    QByteArray incoming;
    // The peer's reaction to what the client sent, the moment it is sent.
    std::function<void(const QByteArray&)> onSend;
};
