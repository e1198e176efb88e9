#pragma once

#include <QTemporaryDir>
#include <memory>

#include "platform/Notifier.h"
#include "session/Client.h"
#include "support/QtPrinters.h"

// A whole started client on a real socket, with its own temporary folders, set to reach a
// server on 127.0.0.1: the given nick, one channel "#lab" with the filter "dcc", list requests
// by plain message, passive mode off.
struct RealClient {
    RealClient(const QString& nick, quint16 port);
    bool ServerWindowHas(const QString& text) const;
    bool LogHas(const QString& text) const;
    QString LogText() const;

    QTemporaryDir dataDir;
    RecordingNotifier notifier;
    std::unique_ptr<Client> client;
};
