#include "session/ServerLink.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Notifier.h"
#include "platform/TcpSocket.h"
#include "session/AppLog.h"
#include "session/ConnectGuard.h"
#include "session/General.h"
#include "session/MainViewState.h"

ServerLink::ServerLink(TcpSocket& serverConnection, const General& general, WindowTexts& window,
                       AppLog& log, Notifier& notifier, ConnectGuard& guard, const Clock& clock)
    : serverConnection_(serverConnection),
      general_(general),
      window_(window),
      log_(log),
      notifier_(notifier),
      guard_(guard),
      clock_(clock) {
    reconnectTimer_.setSingleShot(true);
    connect(&reconnectTimer_, &QTimer::timeout, this, &ServerLink::ReconnectTimerTick);
    registrationTimer_.setSingleShot(true);
    connect(&registrationTimer_, &QTimer::timeout, this, &ServerLink::RegistrationTimerTick);
}

void ServerLink::ConnectButtonClick() {
    if (!guard_.PreferencesAllowConnect()) {
        return;
    }
    // A pending reconnect means a connection is still wanted: the button cancels it.
    if (serverConnection_.State() != TcpSocket::sckClosed || ReconnectPending()) {
        DisconnectBranch();
    } else {
        ConnectBranch();
    }
}

void ServerLink::DisconnectBranch() {
    CloseLink();
    log_.AddToLog(QStringLiteral("Manually disconnected from server"));
    emit DisconnectBranchTaken();
}

void ServerLink::Abandon() {
    CloseLink();
    emit DisconnectBranchTaken();
}

void ServerLink::CloseLink() {
    reconnectTimer_.stop();
    StopRegistrationTimer();
    automaticAttempt_ = false;
    window_.StatusBar.SetText(QString());
    // Close takes effect at once: the socket reads closed without waiting for events.
    serverConnection_.Close();
    window_.ConnectButtonCaption.SetText(QStringLiteral("Connect"));
}

void ServerLink::ConnectBranch() {
    emit ConnectStarting();
    const Settings& settings = general_.Settings;
    log_.AddToLog(QStringLiteral("Attempting connect to ") + settings.server);
    endReason_.clear();
    serverConnection_.RemoteHost = settings.server;
    serverConnection_.RemotePort = static_cast<quint16>(settings.port);
    StartRegistrationTimer();
    serverConnection_.Connect();
    window_.ConnectButtonCaption.SetText(QStringLiteral("Disconnect"));
    window_.StatusBar.SetText(QStringLiteral("Please wait..."));
}

void ServerLink::OnClose() {
    StopRegistrationTimer();
    endReason_ = QStringLiteral("the server closed the connection");
    log_.AddToLog(QStringLiteral("Disconnected from server"));
    // Leaving: the exit wait closes the socket once the lines still queued are handled.
    if (leaving_ || !general_.Settings.reconnect) {
        return;
    }
    // The old socket must read closed before a new connection can start.
    serverConnection_.Close();
    log_.AddToLog(QStringLiteral("Auto-Reconnect enabled - attempting to reconnect ..."));
    ScheduleReconnect();
}

void ServerLink::OnError(int number, const QString& description) {
    StopRegistrationTimer();
    if (automaticAttempt_ && general_.Settings.reconnect) {
        log_.AddToLog(QStringLiteral("Error: ") + description);
        serverConnection_.Close();
        log_.AddToLog(QStringLiteral("Auto-Reconnect enabled - attempting to reconnect ..."));
        ScheduleReconnect();
        return;
    }
    endReason_ = description;
    notifier_.MessageBox(
        QStringLiteral("Error #") + QString::number(number) + QStringLiteral("\r\n") + description,
        MessageIcon::Information, QStringLiteral("Error"));
    log_.AddToLog(QStringLiteral("Error: ") + description);
    // The socket is in its error state, so the toggle would take its disconnect branch. Taken
    // directly: the toggle's checks of the preferences window must not keep a failed socket
    // open, and an ERROR line handled meanwhile must not turn this into a new connection.
    DisconnectBranch();
}

void ServerLink::HandleServerError(const QString& line) {
    const Settings& settings = general_.Settings;
    if (line.contains(settings.version)) {
        log_.AddToLog(QStringLiteral("Successfully disconnected from ") + settings.server);
        serverConnection_.Close();
        emit ClosedOnServerError();
        return;
    }
    const qsizetype paren = line.indexOf(QLatin1Char('('));
    QString reason = line;
    if (paren >= 0) {
        reason = line.mid(paren + 1);
        reason.chop(1);
    }
    log_.AddToLog(QStringLiteral("Disconnected: ") + reason);
    endReason_ = reason;
    const bool reconnecting = CloseAfterServerError();
    if (!reconnecting) {
        window_.ConnectButtonCaption.SetText(QStringLiteral("Connect"));
    }
    emit ClosedOnServerError();
}

bool ServerLink::CloseAfterServerError() {
    StopRegistrationTimer();
    // The close was seen before the ERROR line came up the queue: a reconnect already waits.
    if (ReconnectPending()) {
        return true;
    }
    const bool wasOpen = serverConnection_.State() != TcpSocket::sckClosed;
    serverConnection_.Close();
    // The ERROR line came while the link was still open: the close that follows will not be
    // seen on a closed socket, so the reconnect starts here. A line of a link the user has
    // already closed starts nothing.
    if (!wasOpen || leaving_ || !general_.Settings.reconnect) {
        return false;
    }
    log_.AddToLog(QStringLiteral("Auto-Reconnect enabled - attempting to reconnect ..."));
    ScheduleReconnect();
    return true;
}

void ServerLink::ScheduleReconnect() {
    reconnectTimer_.start(reconnectDelayMs_);
    reconnectDelayMs_ = std::min(reconnectDelayMs_ * 2, kLastReconnectDelayMs);
}

void ServerLink::ReconnectTimerTick() {
    reconnectTimer_.stop();
    if (serverConnection_.State() != TcpSocket::sckClosed) {
        return;
    }
    automaticAttempt_ = true;
    ConnectBranch();
}

void ServerLink::StartRegistrationTimer() {
    connectStartedMs_ = clock_.MonotonicMs();
    registrationTimer_.start(kRegistrationTimeoutMs);
}

void ServerLink::StopRegistrationTimer() {
    registrationTimer_.stop();
    connectStartedMs_ = -1;
}

void ServerLink::RegistrationTimerTick() {
    // Only a connection still waiting for its welcome is timed.
    if (connectStartedMs_ < 0) {
        return;
    }
    // The timer is only a reminder: the clock says whether the time is really over.
    const qint64 waited = clock_.MonotonicMs() - connectStartedMs_;
    if (waited < kRegistrationTimeoutMs) {
        registrationTimer_.start(static_cast<int>(kRegistrationTimeoutMs - waited));
        return;
    }
    StopRegistrationTimer();
    endReason_ = QStringLiteral("no welcome within ") +
                 QString::number(kRegistrationTimeoutMs / 1000) + QStringLiteral(" seconds");
    log_.AddToLog(QStringLiteral("No welcome from ") + general_.Settings.server +
                  QStringLiteral(" within ") + QString::number(kRegistrationTimeoutMs / 1000) +
                  QStringLiteral(" seconds: the connection is closed"));
    emit RegistrationTimedOut();
    if (leaving_ || !general_.Settings.reconnect) {
        Abandon();
        return;
    }
    // As after a lost connection: the old socket closed, a new attempt after the delay.
    serverConnection_.Close();
    log_.AddToLog(QStringLiteral("Auto-Reconnect enabled - attempting to reconnect ..."));
    ScheduleReconnect();
}

void ServerLink::NoteRegistered() {
    StopRegistrationTimer();
    automaticAttempt_ = false;
    reconnectDelayMs_ = kFirstReconnectDelayMs;
}
