#pragma once

#include "session/Dispatcher.h"
#include "session/LineIntake.h"
#include "support/RecordingHandlers.h"
#include "support/ScriptedSocket.h"
#include "support/TestClient.h"

// An intake of its own on a connected scripted socket, handing lines to recording handlers
// through a dispatcher of the client's log, command roads (PINGs are answered on the client's
// socket), settings and clock.
struct IntakeRig {
    explicit IntakeRig(TestClient& client)
        : dispatcher(client->log, client->commands, client->general.Settings, client.clock,
                     handlers.table),
          intake(socket, client->log, dispatcher, client.clock) {
        QObject::connect(&socket, &TcpSocket::DataArrival, &intake, &LineIntake::OnDataArrival);
        QObject::connect(&socket, &TcpSocket::Closed, &intake, &LineIntake::OnClose);
        socket.Connect();
        socket.Open();
    }
    RecordingHandlers handlers;
    Dispatcher dispatcher;
    ScriptedSocket socket;
    LineIntake intake;
};
