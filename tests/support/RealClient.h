#pragma once

#include <QTemporaryDir>
#include <memory>

#include "platform/Clock.h"
#include "shell/Client.h"
#include "support/QtPrinters.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingSoundPlayer.h"

// A whole started client on a real socket, with its own temporary folders, set to reach a
// server on 127.0.0.1: the test profile with the given nick, one channel with the filter "dcc",
// the product's version text.
struct RealClient {
    RealClient(const QString& nick, quint16 port, const QString& channel = QStringLiteral("#lab"));
    bool ServerWindowHas(const QString& text) const;
    bool LogHas(const QString& text) const;
    QString LogText() const;

    QTemporaryDir dataDir;
    SystemClock clock;
    RecordingNotifier notifier;
    RecordingSoundPlayer sounds;
    std::unique_ptr<Client> client;
};
