#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class AppLog;
class Clock;
class ConnectGuard;
struct WindowTexts;
class Notifier;
class TcpSocket;
struct General;

// The connection to the one IRC server: the Connect/Disconnect toggle, the socket's Close and
// Error events, the server's ERROR line, the automatic reconnect, and the time a connection may
// take from its start to the welcome (the TLS handshake included): a server that accepts and
// then says nothing is not waited for for ever.
class ServerLink : public QObject {
    Q_OBJECT
public:
    ServerLink(TcpSocket& serverConnection, const General& general, WindowTexts& window,
               AppLog& log, Notifier& notifier, ConnectGuard& guard, const Clock& clock);

    static constexpr int kFirstReconnectDelayMs = 5000;
    static constexpr int kLastReconnectDelayMs = 60000;
    static constexpr int kRegistrationTimeoutMs = 60000;

    void ConnectButtonClick();
    // Socket events.
    void OnClose();
    void OnError(int number, const QString& description);

    // The server's ERROR line.
    void HandleServerError(const QString& line);

    // We end the connection for good (its certificate was refused, a login the profile requires
    // failed): closed as the disconnect branch closes it, and no reconnect follows, which would
    // only meet the same refusal again.
    void Abandon();

    void ReconnectTimerTick();
    // Closes a connection that has not been welcomed within its time, measured on the monotonic
    // clock; with the automatic reconnect on, a new one follows as after a lost connection.
    void RegistrationTimerTick();
    const QTimer& RegistrationTimer() const { return registrationTimer_; }
    // Why the last connection ended, for those who follow it: the socket's error, the server's
    // close or ERROR line, no welcome in time; empty while it is up or after the user's own
    // disconnect.
    const QString& EndReason() const { return endReason_; }
    // Registration completed: the next reconnect starts from the shortest delay again.
    void NoteRegistered();
    // The program is leaving: a close of the link is no reason to reconnect.
    void NoteLeaving() { leaving_ = true; }
    bool ReconnectPending() const { return reconnectTimer_.isActive(); }
    int ReconnectDelayMs() const { return reconnectTimer_.interval(); }

signals:
    // The connect branch is about to open a new connection: the tables start afresh and the
    // automatic requester runs.
    void ConnectStarting();
    // The disconnect branch closed the connection: the automatic requester stops.
    void DisconnectBranchTaken();
    // The server's ERROR line closed the connection; a closed socket tells nothing of a close it
    // was asked to make.
    void ClosedOnServerError();
    // The connection was closed for want of a welcome in time; no socket event tells of it.
    void RegistrationTimedOut();

private:
    void DisconnectBranch();
    // The disconnect branch's work but its log line.
    void CloseLink();
    // Closes the link after the server's ERROR line; true when a reconnect follows.
    bool CloseAfterServerError();
    void ConnectBranch();
    void ScheduleReconnect();
    void StartRegistrationTimer();
    void StopRegistrationTimer();

    TcpSocket& serverConnection_;
    const General& general_;
    WindowTexts& window_;
    AppLog& log_;
    Notifier& notifier_;
    ConnectGuard& guard_;
    const Clock& clock_;
    QTimer reconnectTimer_;
    QTimer registrationTimer_;
    // When the connection now waiting for its welcome was started; -1 when none waits.
    qint64 connectStartedMs_ = -1;
    QString endReason_;
    int reconnectDelayMs_ = kFirstReconnectDelayMs;
    bool automaticAttempt_ = false;
    bool leaving_ = false;
};
