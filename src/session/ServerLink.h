#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class AppLog;
class ConnectGuard;
struct WindowTexts;
class Notifier;
class TcpSocket;
struct General;

// The connection to the one IRC server: the Connect/Disconnect toggle, the socket's Close and
// Error events, the server's ERROR line, and the automatic reconnect.
class ServerLink : public QObject {
    Q_OBJECT
public:
    ServerLink(TcpSocket& serverConnection, const General& general, WindowTexts& window,
               AppLog& log, Notifier& notifier, ConnectGuard& guard);

    static constexpr int kFirstReconnectDelayMs = 5000;
    static constexpr int kLastReconnectDelayMs = 60000;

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

private:
    void DisconnectBranch();
    // The disconnect branch's work but its log line.
    void CloseLink();
    // Closes the link after the server's ERROR line; true when a reconnect follows.
    bool CloseAfterServerError();
    void ConnectBranch();
    void ScheduleReconnect();

    TcpSocket& serverConnection_;
    const General& general_;
    WindowTexts& window_;
    AppLog& log_;
    Notifier& notifier_;
    ConnectGuard& guard_;
    QTimer reconnectTimer_;
    int reconnectDelayMs_ = kFirstReconnectDelayMs;
    bool automaticAttempt_ = false;
    bool leaving_ = false;
};
