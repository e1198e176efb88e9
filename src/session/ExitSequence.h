#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class AppLog;
class Clock;
class LineIntake;
class TcpSocket;
class WebAddresses;
struct General;

// The Exit button: say QUIT, wait for the server to close the link, end the program. The wait
// is bounded so that a server that never answers cannot keep the program alive.
class ExitSequence : public QObject {
    Q_OBJECT
public:
    ExitSequence(TcpSocket& serverConnection, const General& general, AppLog& log,
                 const Clock& clock, const LineIntake& intake, const WebAddresses& web);

    static constexpr int kLongestWaitMs = 5000;

    void ExitButtonClick();
    void ExitWaitTick();
    bool Exiting() const { return exiting_; }
    QString QuitLine() const;

signals:
    // QUIT has been sent: a close of the link is no reason to reconnect.
    void Leaving();
    void ProgramEnded();

private:
    void End();

    TcpSocket& serverConnection_;
    const General& general_;
    AppLog& log_;
    const Clock& clock_;
    const LineIntake& intake_;
    const WebAddresses& web_;
    QTimer exitWaitTimer_;
    bool exiting_ = false;
    bool ended_ = false;
    // On the monotonic clock: the wall clock set back or forward neither holds the exit nor cuts
    // it short.
    qint64 waitStartedMs_ = 0;
};
