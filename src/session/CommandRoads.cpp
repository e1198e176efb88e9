#include "session/CommandRoads.h"

#include "platform/TcpSocket.h"
#include "platform/TextCodec.h"
#include "session/AppLog.h"
#include "session/General.h"
#include "session/MainViewState.h"
#include "session/SaslLines.h"

namespace {

bool IsListRequest(const QString& command) {
    return command.toLower().contains(QLatin1String("xdcc list"));
}

}  // namespace

CommandRoads::CommandRoads(TcpSocket& serverConnection, DebugViews& debug, AppLog& log,
                           const Settings& settings)
    : serverConnection_(serverConnection), debug_(debug), log_(log), settings_(settings) {
    commandsTimer_.setInterval(100);
    immediateCommandsTimer_.setInterval(5000);
    connect(&commandsTimer_, &QTimer::timeout, this, &CommandRoads::CommandsTimerTick);
    connect(&immediateCommandsTimer_, &QTimer::timeout, this,
            &CommandRoads::ImmediateCommandsTimerTick);
    // Whoever appends to the queue, the timer takes it up.
    connect(&debug_.CommandsList, &QAbstractItemModel::rowsInserted, this,
            &CommandRoads::EnableCommandsTimer);
}

void CommandRoads::EnableCommandsTimer() {
    const bool due = !debug_.CommandsList.IsEmpty() || PauseCounter() != 0;
    if (!commandsTimer_.isActive() && due && serverConnection_.State() == TcpSocket::sckConnected) {
        commandsTimer_.start();
    }
}

void CommandRoads::LinkUp() {
    commandsTimerTag_ = QStringLiteral("0");
    EnableCommandsTimer();
}

bool CommandRoads::Connected() const {
    return serverConnection_.State() == TcpSocket::sckConnected;
}

void CommandRoads::SendServerCommand(const QString& text) {
    if (serverConnection_.State() != TcpSocket::sckConnected) {
        return;
    }
    const QString line = SingleLine(text);
    serverConnection_.SendData(WireLine(line));
    const QString shown = ShownCommand(line);
    log_.AddServerWindowLine(QStringLiteral("* ") + shown);
    debug_.ImmediateCommandsTextbox.SetText(shown);
    immediateCommandsTimer_.start();
}

// A command with nothing before it whose pause has passed waits for nothing: it goes at once,
// and the next one waits the full pause after it.
void CommandRoads::QueueCommand(const QString& text) {
    debug_.CommandsList.Append(text);
    if (debug_.CommandsList.Count() == 1 && PauseCounter() == 0 && Connected()) {
        SendFirstQueued();
        EnableCommandsTimer();
    }
}

void CommandRoads::ImmediateCommandsTimerTick() {
    debug_.ImmediateCommandsTextbox.SetText(QString());
    immediateCommandsTimer_.stop();
}

void CommandRoads::CommandsTimerTick() {
    ViewList& queue = debug_.CommandsList;
    if (serverConnection_.State() != TcpSocket::sckConnected) {
        commandsTimer_.stop();  // nothing would count down; the link restarts it
        return;
    }
    // The pause counts down with nothing queued too, so that a command queued after it goes at
    // once.
    const int pause = PauseCounter();
    if (pause != 0) {
        commandsTimerTag_ = QString::number(pause - 1);
        if (pause == 1 && queue.IsEmpty()) {
            commandsTimer_.stop();  // a new command restarts it
        }
        return;
    }
    if (queue.IsEmpty()) {
        commandsTimer_.stop();
        return;
    }
    SendFirstQueued();
}

void CommandRoads::SendFirstQueued() {
    ViewList& queue = debug_.CommandsList;
    const QString command = SingleLine(queue.Item(0));
    const bool dropped = settings_.passive == 1 && IsListRequest(command);
    if (!dropped) {
        serverConnection_.SendData(WireLine(command));
        log_.AddServerWindowLine(QStringLiteral("* ") + command);
    }
    queue.RemoveFirst();
    SetFullPause();
}

void CommandRoads::SetFullPause() {
    // With commandpause 20 the counter becomes 3: three ticks count it down and the fourth sends,
    // 400 ms after the previous command.
    commandsTimerTag_ = QString::number(settings_.commandpause / 10 + 1);
}
