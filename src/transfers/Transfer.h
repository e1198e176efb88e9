#pragma once

#include <QFile>
#include <QObject>
#include <QTimer>
#include <memory>

#include "platform/TcpSocket.h"
#include "transfers/TransferSlot.h"
#include "transfers/TransferView.h"

class Clock;
struct Settings;

// One transfer slot as an object: the record, the window's view state, and what the slot owns:
// its socket (made by the program's socket factory), its output file and its timers. A slot is
// made on first use and afterwards reused, never destroyed, so nothing is deleted inside its own
// events. It receives the file and runs its window; the endings that reach other subsystems (the
// queues grid, the log, sounds) are done by the procedures its signals lead to.
class Transfer : public QObject {
    Q_OBJECT
public:
    Transfer(int index, const Clock& clock, const Settings& settings,
             const SocketFactory& makeSocket);

    const int Index;
    TransferSlot Slot;
    TransferView View;

    static constexpr int kTimeoutMs = 60000;
    static constexpr int kCpsIntervalMs = 1000;
    static constexpr int kKickstartIntervalMs = 2000;
    static constexpr int kAutoResumeIntervalMs = 60000;
    // The wait after the last block, so that the sender sees the last acknowledgement.
    static constexpr int kFinishWaitMs = 5000;

    // Loads the socket and the time-out timer and starts the connection; "Bad Details!" in the
    // window when that cannot be done.
    void ConnectTransfer(const QString& address, int port);

    // The socket's events.
    void OnConnect();
    void OnDataArrival(qint64 bytes);
    void OnClose();

    // Tick handlers.
    void CPSTimerTick();
    void KickstartTimerTick();
    void ReceiveTimeoutTimerTick();
    void tmrAutoResumeTick();
    void FinishWaitTick();

    // The steps that end a transfer, each on this slot alone.
    // Closes the connection and unloads the socket and the time-out timer.
    void CloseConnection();
    // Stops the window's timers (speed, kick-start, the wait after the last block).
    void StopWindowTimers();
    void StartAutoResume() { tmrAutoResume_.start(); }
    void StopAutoResume() { tmrAutoResume_.stop(); }
    void CloseFile() { file_.close(); }
    // CPS, Position, ConnectionBytes and Resuming back to 0.
    void ResetCounters();
    // The three labels and the progress value back to their starting texts.
    void ResetLabels();
    // The window's labels after a broken connection.
    void ShowBroken();

    bool SocketLoaded() const { return socketLoaded_; }
    QDateTime Now() const;
    int SocketState() const;
    // The output file's path, when one is open.
    QString FilePath() const { return file_.fileName(); }
    const QTimer& CPSTimer() const { return cpsTimer_; }
    const QTimer& KickstartTimer() const { return kickstartTimer_; }
    const QTimer& ReceiveTimeoutTimer() const { return receiveTimeoutTimer_; }
    const QTimer& tmrAutoResume() const { return tmrAutoResume_; }
    const QTimer& FinishWait() const { return finishWait_; }

signals:
    // The file is complete and the wait after it is over: the finishing steps are due.
    void Completed(int slot);
    // The speed timer found the connection broken after data.
    void Broken(int slot);
    // The time-out found no data over the connection.
    void TimedOut(int slot);
    void AutoResumeDue(int slot);
    // The output file could not be opened or written.
    void WriteFailed(int slot, const QString& reason);

private:
    QByteArray Acknowledgement() const;
    void ShowSpeed(qint64 cps);
    void ShowTimeLeft(qint64 cps);
    void MakeTimer(QTimer& timer, int intervalMs, void (Transfer::*tick)());

    const Clock& clock_;
    const Settings& settings_;
    const SocketFactory& makeSocket_;
    std::unique_ptr<TcpSocket> socket_;
    bool socketLoaded_ = false;
    QFile file_;
    QTimer receiveTimeoutTimer_;
    QTimer cpsTimer_;
    QTimer kickstartTimer_;
    QTimer tmrAutoResume_;
    QTimer finishWait_;
};
