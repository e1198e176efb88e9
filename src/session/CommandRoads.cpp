#include "session/CommandRoads.h"

#include "platform/TextCodec.h"
#include "session/Client.h"

namespace {

const QByteArray kLineEnd("\r\n");

bool IsListRequest(const QString& command) {
    return command.toLower().contains(QLatin1String("xdcc list"));
}

}  // namespace

CommandRoads::CommandRoads(Client& client) : client_(client) {
    CommandsTimer.setInterval(100);
    ImmediateCommandsTimer.setInterval(5000);
    connect(&CommandsTimer, &QTimer::timeout, this, &CommandRoads::CommandsTimerTick);
    connect(&ImmediateCommandsTimer, &QTimer::timeout, this,
            &CommandRoads::ImmediateCommandsTimerTick);
}

void CommandRoads::SendServerCommand(const QString& text) {
    TcpSocket& socket = client_.ServerConnection();
    if (socket.State() != TcpSocket::sckConnected) {
        return;
    }
    socket.SendData(EncodeWireText(text) + kLineEnd);
    client_.log.AddServerWindowLine(QStringLiteral("* ") + text);
    client_.view.ImmediateCommandsTextbox.SetText(text);
    ImmediateCommandsTimer.start();
}

void CommandRoads::QueueCommand(const QString& text) {
    client_.view.CommandsList.Append(text);
}

void CommandRoads::ImmediateCommandsTimerTick() {
    client_.view.ImmediateCommandsTextbox.SetText(QString());
    ImmediateCommandsTimer.stop();
}

void CommandRoads::CommandsTimerTick() {
    TcpSocket& socket = client_.ServerConnection();
    ViewList& queue = client_.view.CommandsList;
    if (socket.State() != TcpSocket::sckConnected || queue.IsEmpty()) {
        return;
    }
    const int pause = PauseCounter();
    if (pause != 0) {
        CommandsTimerTag = QString::number(pause - 1);
        return;
    }
    const QString command = queue.Item(0);
    const bool dropped = client_.general.Settings.passive == 1 && IsListRequest(command);
    if (!dropped) {
        socket.SendData(EncodeWireText(command) + kLineEnd);
        client_.log.AddServerWindowLine(QStringLiteral("* ") + command);
    }
    queue.RemoveFirst();
    SetFullPause();
}

void CommandRoads::SetFullPause() {
    CommandsTimerTag = QString::number(client_.general.Settings.commandpause / 10 + 1);
}
