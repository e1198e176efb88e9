#pragma once

#include <QTemporaryDir>
#include <memory>

#include "platform/Clock.h"
#include "platform/Notifier.h"
#include "session/Client.h"
#include "support/QtPrinters.h"
#include "support/ScriptedSocket.h"

// A started client on a scripted server connection, with its own temporary folders, a manual
// clock and recorded message boxes.
class TestClient {
public:
    TestClient();

    Client& operator*() { return *client; }
    Client* operator->() { return client.get(); }

    // Settings as a profile would give them: nick "Tester", server "irc.test", port 6667,
    // pause 250, the given channels with filter "dcc".
    void ApplyTestSettings(const QStringList& channels = {QStringLiteral("#lab")});
    // Presses Connect and completes the connection; the registration lines are taken.
    void ConnectAndRegister();
    // Hands lines to the dispatcher as the intake would, formatting stripped.
    void Feed(const QString& line);
    QStringList LogMessages() const;  // log lines without their time
    QStringList TakeSent() { return socket->TakeSentLines(); }

    QTemporaryDir dataDir;
    QTemporaryDir downloadDir;
    ManualClock clock;
    RecordingNotifier notifier;
    ScriptedSocket* socket = nullptr;
    std::unique_ptr<Client> client;
};
