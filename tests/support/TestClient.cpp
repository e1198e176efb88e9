#include "support/TestClient.h"

#include <gtest/gtest.h>

#include "session/StripFormatting.h"

ClientEnvironment LocalTestEnvironment(const Clock& clock, Notifier& notifier, SoundPlayer& sounds,
                                       const QString& folder) {
    return ClientEnvironment{
        .clock = clock,
        .notifier = notifier,
        .sounds = sounds,
        .dataFolder = folder,
        .downloadFolder = folder,
        .makeSocket = {},
        .identPort = 0,
        .identAddress = QHostAddress::LocalHost,
        .webHost = {},
    };
}

TestClient::TestClient(TransferSockets transferSockets, WriteMode transferWrites) {
    const ClientEnvironment environment{
        .clock = clock,
        .notifier = notifier,
        .sounds = sounds,
        .dataFolder = dataDir.path(),
        .downloadFolder = downloadDir.path(),
        .makeSocket = [this, transferSockets]() -> std::unique_ptr<TcpSocket> {
            if (socket != nullptr && transferSockets == TransferSockets::Real) {
                return std::make_unique<TcpSocket>();
            }
            auto made = std::make_unique<ScriptedSocket>();
            if (socket == nullptr) {
                socket = made.get();
            } else {
                this->transferSockets.push_back(made.get());
            }
            return made;
        },
        .identPort = 0,
        .identAddress = QHostAddress::LocalHost,
        .webHost = kWebHost,
        .transferWrites = transferWrites,
    };
    client = std::make_unique<Client>(environment);
    client->StartUp();
    // A test client never asks the maker's host; the check has tests of its own.
    client->versionCheck.DisableTimer();
}

void TestClient::ApplyTestSettings(const QStringList& channels) {
    TestProfile profile;
    profile.channels = channels;
    ApplyTestProfile(*client, profile);
}

void TestClient::ConnectAndRegister() {
    client->link.ConnectButtonClick();
    if (socket->State() != TcpSocket::sckConnecting) {
        ADD_FAILURE() << "Connect did not start a connection";
    }
    socket->Open();
    socket->TakeSentLines();
}

QStringList TestClient::TakeSentOnceTheBucketEmpties() {
    for (int step = 0; step < OutputBucket::kMostWaiting && client->output.WaitingCount() > 0;
         ++step) {
        clock.AdvanceMs(OutputBucket::kRefillMs * OutputBucket::kBurst);
        client->output.BucketTimerTick();
    }
    return TakeSent();
}

void TestClient::Feed(const QString& line) {
    client->dispatcher.DispatchServerLine(StripFormatting(line));
}

QStringList TestClient::LogMessages() const {
    QStringList messages;
    for (const QString& line : client->view.LogList.Items()) {
        messages << line.mid(6);
    }
    return messages;
}
