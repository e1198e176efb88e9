/*
 * Builds a client's surroundings from fixed options and, unless all sockets are real, gives the
 * client a factory that calls back into MakeSocket. Each call there decides the socket's kind from
 * what was made before, so the order in which the client asks for sockets matters. ForgetSockets
 * starts that order anew for the next client.
 */
#include "support/TestEnvironment.h"

TestEnvironment::TestEnvironment(const Clock& clock, Notifier& notifier, SoundPlayer& sounds,
                                 Options options)
    : clock_(clock), notifier_(notifier), sounds_(sounds), options_(std::move(options)) {}

ClientEnvironment TestEnvironment::Build() {
    const Options& o = options_;
    return ClientEnvironment{
        .clock = clock_,
        .notifier = notifier_,
        .sounds = sounds_,
        .dataFolder = o.dataFolder,
        .downloadFolder = o.downloadFolder.isEmpty() ? o.dataFolder : o.downloadFolder,
        .makeSocket =
            o.sockets == Sockets::Real ? o.makeRealSocket : [this] { return MakeSocket(); },
        .identPort = o.identPort,
        .identAddress = QHostAddress::LocalHost,
        .webHost = o.webHost,
        .transferWrites = o.transferWrites,
        .downloadSteps = o.fileSteps.downloads,
        .recordSteps = o.fileSteps.record,
    };
}

void TestEnvironment::ForgetSockets() {
    // These pointers own nothing; a stale server would make the next client's first socket count
    // as a transfer's.
    server = nullptr;
    transferSockets.clear();
}

std::unique_ptr<TcpSocket> TestEnvironment::MakeSocket() {
    // The first call finds server null, so ScriptedServer still gets one scripted socket before
    // the real ones.
    if (server != nullptr && options_.sockets == Sockets::ScriptedServer) {
        return MakeRealSocket();
    }
    auto made = std::make_unique<ScriptedSocket>();
    if (server == nullptr) {
        server = made.get();
    } else {
        transferSockets.push_back(made.get());
    }
    return made;
}

std::unique_ptr<TcpSocket> TestEnvironment::MakeRealSocket() const {
    return options_.makeRealSocket ? options_.makeRealSocket() : std::make_unique<TcpSocket>();
}

void StartUpWithoutVersionCheck(Client& client) {
    client.StartUp();
    client.versionCheck.DisableTimer();
}
