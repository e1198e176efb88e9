#include "session/ServerLink.h"

#include <algorithm>

#include "offers/ResetTables.h"
#include "platform/TextCodec.h"
#include "session/Client.h"
#include "session/StripFormatting.h"

ServerLink::ServerLink(Client& client) : client_(client) {
    ServerDataChecker.setInterval(10);
    ReconnectTimer.setSingleShot(true);
    connect(&ServerDataChecker, &QTimer::timeout, this, &ServerLink::ServerDataCheckerTick);
    connect(&ReconnectTimer, &QTimer::timeout, this, &ServerLink::ReconnectTimerTick);
}

bool ServerLink::PreferencesAllowConnect() {
    const PreferencesWorkingCopy& prefs = client_.prefs;
    if (prefs.Nickname == QLatin1String("Nickname")) {
        client_.notifier.MessageBox(QStringLiteral("Please enter a nickname"), MessageIcon::None,
                                    client_.general.AppName);
        emit client_.ShowPreferencesRequested();
        return false;
    }
    if (prefs.ChannelList.isEmpty()) {
        client_.notifier.MessageBox(QStringLiteral("Please add channels you wish to join."),
                                    MessageIcon::Information, QStringLiteral("Error"));
        emit client_.ShowPreferencesRequested();
        return false;
    }
    return true;
}

void ServerLink::ConnectButtonClick() {
    if (!PreferencesAllowConnect()) {
        return;
    }
    // A pending reconnect means a connection is still wanted: the button cancels it.
    if (client_.ServerConnection().State() != TcpSocket::sckClosed || ReconnectPending()) {
        DisconnectBranch();
    } else {
        ConnectBranch();
    }
}

void ServerLink::DisconnectBranch() {
    ReconnectTimer.stop();
    automaticAttempt_ = false;
    client_.view.StatusBar.SetText(QString());
    client_.ServerConnection().Close();
    client_.view.ConnectButtonCaption.SetText(QStringLiteral("Connect"));
    client_.log.AddToLog(QStringLiteral("Manually disconnected from server"));
}

void ServerLink::ConnectBranch() {
    ResetTables(client_);
    const Settings& settings = client_.general.Settings;
    client_.log.AddToLog(QStringLiteral("Attempting connect to ") + settings.server);
    TcpSocket& socket = client_.ServerConnection();
    socket.RemoteHost = settings.server;
    socket.RemotePort = static_cast<quint16>(settings.port);
    socket.Connect();
    client_.view.ConnectButtonCaption.SetText(QStringLiteral("Disconnect"));
    client_.view.StatusBar.SetText(QStringLiteral("Please wait..."));
}

void ServerLink::OnConnect() {
    const Settings& settings = client_.general.Settings;
    TcpSocket& socket = client_.ServerConnection();
    client_.general.CurrentNick = settings.nick;
    client_.commands.SendServerCommand(QStringLiteral("nick ") + settings.nick);
    client_.commands.SendServerCommand(QStringLiteral("user ") + settings.nick + QLatin1Char(' ') +
                                       socket.LocalHostName() + QLatin1Char(' ') +
                                       socket.RemoteHost + QStringLiteral(" :") + settings.version);
    client_.commands.CommandsTimer.start();
}

void ServerLink::OnDataArrival(qint64) {
    TcpSocket& socket = client_.ServerConnection();
    if (socket.State() != TcpSocket::sckConnected) {
        client_.log.AddToLog(QStringLiteral("Disconnected"));
        return;
    }
    const QByteArray received = socket.GetData();
    if (received.isEmpty()) {
        return;
    }
    PartialServerLine += received;
    for (;;) {
        const qsizetype lf = PartialServerLine.indexOf('\n');
        if (lf >= 0 && lf <= kMaxLineLength) {
            TakeLine(PartialServerLine.left(lf));
            PartialServerLine.remove(0, lf + 1);
        } else if (PartialServerLine.size() > kMaxLineLength) {
            TakeLine(PartialServerLine.left(kMaxLineLength));
            PartialServerLine.remove(0, kMaxLineLength);
        } else {
            break;
        }
    }
}

void ServerLink::TakeLine(const QByteArray& bytes) {
    // A CR ends the line too: anything between it and the LF is dropped.
    const qsizetype cr = bytes.indexOf('\r');
    ServerDataList.append(DecodeWireText(cr >= 0 ? bytes.left(cr) : bytes));
}

void ServerLink::ServerDataCheckerTick() {
    if (ServerDataList.isEmpty()) {
        return;
    }
    // The line leaves the queue only after it has been handled.
    client_.dispatcher.DispatchServerLine(StripFormatting(ServerDataList.first()));
    if (!ServerDataList.isEmpty()) {
        ServerDataList.removeFirst();
    }
}

void ServerLink::OnClose() {
    client_.log.AddToLog(QStringLiteral("Disconnected from server"));
    // Leaving: the exit wait closes the socket once the lines still queued are handled.
    if (client_.exitSequence.Exiting()) {
        return;
    }
    if (!client_.general.Settings.reconnect) {
        return;
    }
    // The old socket must read closed before a new connection can start.
    client_.ServerConnection().Close();
    client_.log.AddToLog(QStringLiteral("Auto-Reconnect enabled - attempting to reconnect ..."));
    ScheduleReconnect();
}

void ServerLink::OnError(int number, const QString& description) {
    if (automaticAttempt_ && client_.general.Settings.reconnect) {
        client_.log.AddToLog(QStringLiteral("Error: ") + description);
        client_.ServerConnection().Close();
        client_.log.AddToLog(
            QStringLiteral("Auto-Reconnect enabled - attempting to reconnect ..."));
        ScheduleReconnect();
        return;
    }
    client_.notifier.MessageBox(
        QStringLiteral("Error #") + QString::number(number) + QStringLiteral("\r\n") + description,
        MessageIcon::Information, QStringLiteral("Error"));
    client_.log.AddToLog(QStringLiteral("Error: ") + description);
    ConnectButtonClick();
}

void ServerLink::ScheduleReconnect() {
    ReconnectTimer.start(reconnectDelayMs_);
    reconnectDelayMs_ = std::min(reconnectDelayMs_ * 2, kLastReconnectDelayMs);
}

void ServerLink::ReconnectTimerTick() {
    ReconnectTimer.stop();
    if (client_.ServerConnection().State() != TcpSocket::sckClosed) {
        return;
    }
    automaticAttempt_ = true;
    ConnectBranch();
}

void ServerLink::NoteRegistered() {
    automaticAttempt_ = false;
    reconnectDelayMs_ = kFirstReconnectDelayMs;
}
