#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "client/Client.h"
#include "platform/Clock.h"
#include "support/QtPrinters.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingSoundPlayer.h"
#include "support/TestEnvironment.h"

// What went over a client's sockets: the server connection both ways, as the wire carried it,
// and the bytes that each DCC connection brought, one entry per connection in the order made.
struct WireRecord {
    QByteArray sentToServer;
    QByteArray receivedFromServer;
    std::vector<qint64> dccConnectionBytes;
    // The lines from the server, and those to it, that contain the text.
    QStringList ReceivedLinesWith(const QString& text) const;
    QStringList SentLinesWith(const QString& text) const;
};

// A whole started client on real sockets, with its own temporary data and download folders, set
// to reach a server on 127.0.0.1: the test profile with the given nick, one channel with the
// filter "dcc", the product's version text. Its sockets keep a record of what they carried.
// Folders may be given, for a client that takes over the folders of one before it.
struct RealClient {
    RealClient(const QString& nick, quint16 port, const QString& channel = QStringLiteral("#lab"),
               const QString& dataFolder = {}, const QString& downloadFolder = {});
    RealClient(const RealClient&) = delete;
    RealClient& operator=(const RealClient&) = delete;
    bool ServerWindowHas(const QString& text) const;
    bool LogHas(const QString& text) const;
    QString LogText() const;

    QTemporaryDir dataDir;
    QTemporaryDir downloadDir;
    WireRecord wire;
    SystemClock clock;
    RecordingNotifier notifier;
    RecordingSoundPlayer sounds;

private:
    TestEnvironment environment_;

public:
    std::unique_ptr<Client> client;
};
