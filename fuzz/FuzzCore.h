#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "FuzzInput.h"
#include "client/Client.h"
#include "platform/Clock.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingSoundPlayer.h"
#include "support/ScriptedSocket.h"
#include "support/TestEnvironment.h"

// The running client the fuzz targets drive: a scripted server connection, scripted transfer
// sockets that never connect (an offer never reaches the network), a manual clock, message boxes
// and sounds recorded, data and download folders of its own in memory where the machine has a
// memory file system. It lives for the whole fuzzing run; each input starts from a fresh
// connection, and what the client keeps between connections (the log, boxes shown, transfers under
// way) is emptied after each input so that a long run stays the size of one input.
class FuzzCore {
public:
    FuzzCore();
    FuzzCore(const FuzzCore&) = delete;
    FuzzCore& operator=(const FuzzCore&) = delete;

    // The QCoreApplication the client needs, made once for the process.
    static void MakeApplication();
    // The one core of a fuzz target's process, made before the first input.
    static FuzzCore& Shared();

    // Presses Connect, opens the connection and completes registration with the server's 001.
    void ConnectAndRegister();
    // The bot is on the channel: detected by the names reply, as a bot joining would be.
    void JoinBot(const QString& nick);
    // Bytes from the server, as the socket would deliver them, then the intake's tick.
    void FeedServerBytes(const QByteArray& bytes);
    // Moves the clock on and runs each tick handler whose timer is running, as the event loop
    // would once that time has passed; answers the questions shown meanwhile.
    void RunDueTimers(qint64 advanceMs);
    // Gives every question shown so far that answer.
    void AnswerAll(bool yes);
    // Ends the connection and empties what the client keeps across connections.
    void EndInput();

    Client& operator*() { return *client_; }
    Client* operator->() { return client_.get(); }
    ScriptedSocket& Server() { return *server_; }
    // The transfers' sockets made during this input, in making order.
    const std::vector<ScriptedSocket*>& TransferSockets() const {
        return environment_.transferSockets;
    }

private:
    void RunTransferTimers();
    // Links still wanted once the connection is gone end one by one as their timer comes.
    void EndLinks();
    void AnswerQuestions();

    QTemporaryDir folder_;
    ManualClock clock_;
    RecordingNotifier notifier_;
    RecordingSoundPlayer sounds_;
    TestEnvironment environment_;
    std::unique_ptr<Client> client_;
    ScriptedSocket* const server_;
    bool answerYes_ = true;
};
