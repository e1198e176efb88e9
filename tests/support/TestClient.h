#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "client/Client.h"
#include "platform/Clock.h"
#include "support/QtPrinters.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingSoundPlayer.h"
#include "support/ScriptedSocket.h"
#include "support/TestEnvironment.h"
#include "support/TestProfile.h"

// The delimiter of CTCP messages.
inline const QString C1{QChar(1)};

// A file's bytes; empty when it cannot be read.
inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The user asks the bot for a pack by its number, as a link does: the bot's offers then answer a
// request under way.
void AskForPack(Client& client, const QString& nick, int pack = 1);

// A started client on a scripted server connection, with its own temporary folders, a manual
// clock, recorded message boxes and recorded sounds. Transfers get scripted sockets too, or
// real ones for tests that receive from a sender on 127.0.0.1. Downloaded blocks are written at
// once, unless a test asks for the program's writing in the background.
class TestClient {
public:
    enum class TransferSockets { Scripted, Real };
    explicit TestClient(TransferSockets transferSockets = TransferSockets::Scripted,
                        WriteMode transferWrites = WriteMode::Inline,
                        TestEnvironment::FileSteps fileSteps = {});

    Client& operator*() { return *client; }
    Client* operator->() { return client.get(); }

    // The test profile (nick "Tester", server "irc.test", port 6667, pause 250) with these
    // channels, each with the filter "dcc".
    void ApplyTestSettings(const QStringList& channels = {QStringLiteral("#lab")});
    // Presses Connect and completes the connection; the registration lines are taken.
    void ConnectAndRegister();
    // The program ends and starts again on the same folders and clock, as a user's restart does;
    // the new client is started and not connected.
    void Restart();
    // Hands lines to the dispatcher as the intake would, formatting stripped.
    void Feed(const QString& line);
    QStringList LogMessages() const;  // log lines without their time
    QStringList TakeSent() { return socket->TakeSentLines(); }
    // What was sent once the lines waiting in the output bucket have gone, the clock moved on
    // as far as that takes.
    QStringList TakeSentOnceTheBucketEmpties();

    QTemporaryDir dataDir;
    QTemporaryDir downloadDir;
    ManualClock clock;
    PumpingNotifier notifier;
    RecordingSoundPlayer sounds;

private:
    TestEnvironment environment_;

public:
    const std::vector<ScriptedSocket*>& transferSockets;  // scripted ones, in making order
    std::unique_ptr<Client> client;
    ScriptedSocket* socket;  // the server connection
};
