#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

class Client;

// The connection to the one IRC server: the Connect/Disconnect toggle, the socket's events, the
// automatic reconnect, and the intake of received data into the incoming-line queue.
class ServerLink : public QObject {
    Q_OBJECT
public:
    explicit ServerLink(Client& client);

    // Longest line kept without a line feed; longer text is cut so that memory stays bounded.
    static constexpr qsizetype kMaxLineLength = 32767;
    static constexpr int kFirstReconnectDelayMs = 5000;
    static constexpr int kLastReconnectDelayMs = 60000;

    void ConnectButtonClick();

    // Socket events.
    void OnConnect();
    void OnDataArrival(qint64 bytes);
    void OnClose();
    void OnError(int number, const QString& description);

    void ServerDataCheckerTick();
    void ReconnectTimerTick();
    // Registration completed: the next reconnect starts from the shortest delay again.
    void NoteRegistered();
    bool ReconnectPending() const { return ReconnectTimer.isActive(); }
    int NextReconnectDelayMs() const { return reconnectDelayMs_; }

    QByteArray PartialServerLine;
    QStringList ServerDataList;
    QTimer ServerDataChecker;
    QTimer ReconnectTimer;

private:
    bool PreferencesAllowConnect();
    void DisconnectBranch();
    void ConnectBranch();
    void ScheduleReconnect();
    void TakeLine(const QByteArray& bytes);

    Client& client_;
    int reconnectDelayMs_ = kFirstReconnectDelayMs;
    bool automaticAttempt_ = false;
};
