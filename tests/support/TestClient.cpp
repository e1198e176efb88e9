/*
 * Drives a started client by hand: the test moves the clock, plays the server through a scripted
 * socket and reads back what was sent or logged. The environment outlives each client, so Restart
 * can build a second one on the same folders and clock. Settings are applied before
 * ConnectAndRegister, which leaves the client connected with an empty sent record.
 */
#include "support/TestClient.h"

#include <gtest/gtest.h>

#include "offers/Tables.h"
#include "session/StripFormatting.h"

TestClient::TestClient(TransferSockets transferSockets, WriteMode transferWrites,
                       TestEnvironment::FileSteps fileSteps)
    : environment_(clock, notifier, sounds,
                   {
                       .dataFolder = dataDir.path(),
                       .downloadFolder = downloadDir.path(),
                       .sockets = transferSockets == TransferSockets::Real
                                      ? TestEnvironment::Sockets::ScriptedServer
                                      : TestEnvironment::Sockets::Scripted,
                       .webHost = kWebHost,
                       .transferWrites = transferWrites,
                       .fileSteps = std::move(fileSteps),
                   }),
      transferSockets(environment_.transferSockets),
      client(std::make_unique<Client>(environment_.Build())),
      socket(environment_.server) {
    StartUpWithoutVersionCheck(*client);
}

void TestClient::Restart() {
    // The old client must be gone before its successor opens the same folders.
    client.reset();
    environment_.ForgetSockets();
    client = std::make_unique<Client>(environment_.Build());
    // A plain pointer to the old client's socket, so it has to be fetched again; transferSockets
    // is a reference and needs no update.
    socket = environment_.server;
    StartUpWithoutVersionCheck(*client);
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
    // Open raises Connected, and the lines sent in response are thrown away next.
    socket->Open();
    socket->TakeSentLines();
}

QStringList TestClient::TakeSentOnceTheBucketEmpties() {
    // The bound ends the loop even if the queue never drains. Each pass moves the clock by kBurst
    // refill times before the tick.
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

void AskForPack(Client& client, const QString& nick, int pack) {
    // Index 0 means that no such bot is known; nothing is then requested.
    const int b = FindBot(client.tables.BotTable, nick);
    if (b == 0) {
        return;
    }
    client.offerParsing.NoteFirstResponse(b);
    client.requests.RequestPackNumber(b, pack);
}
