#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "client/Client.h"
#include "support/ScriptedSocket.h"

// The surroundings of a client built by a test or a benchmark: the doubles the rig owns, its own
// folders, ident on 127.0.0.1, and sockets of the kind asked for. Scripted sockets are noted as
// they are made; the factory notes them here, so this outlives the client it was built for.
class TestEnvironment {
public:
    enum class Sockets {
        Real,            // every socket real
        ScriptedServer,  // the server connection scripted, every later socket real
        Scripted,        // every socket scripted
    };
    // The file system calls of downloads and of their record; the disk's when empty.
    struct FileSteps {
        std::shared_ptr<OutputSteps> downloads = nullptr;
        std::shared_ptr<ReplaceSteps> record = nullptr;
    };
    struct Options {
        QString dataFolder;
        // The data folder when empty.
        QString downloadFolder = {};
        Sockets sockets = Sockets::Real;
        // Makes the real sockets; a plain TcpSocket when empty.
        SocketFactory makeRealSocket = {};
        // Without one the version check asks nobody.
        QString webHost = {};
        quint16 identPort = 0;
        WriteMode transferWrites = WriteMode::Background;
        FileSteps fileSteps = {};
    };

    TestEnvironment(const Clock& clock, Notifier& notifier, SoundPlayer& sounds, Options options);
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    ClientEnvironment Build();
    // The client built last is gone: the next one's first socket is its server connection.
    void ForgetSockets();

    // The server connection when it is scripted: the first socket made.
    ScriptedSocket* server = nullptr;
    // The scripted sockets made after it, in making order.
    std::vector<ScriptedSocket*> transferSockets;

private:
    std::unique_ptr<TcpSocket> MakeSocket();
    std::unique_ptr<TcpSocket> MakeRealSocket() const;

    const Clock& clock_;
    Notifier& notifier_;
    SoundPlayer& sounds_;
    const Options options_;
};

// The main window's load, without the version check: a test's client never asks the maker's
// host (the check has tests of its own).
void StartUpWithoutVersionCheck(Client& client);
