#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

class AppLog;
class Clock;
class LineIntake;
class ServerLink;
class TcpSocket;
struct General;

// The Exit button: say QUIT, wait for the server to close the link, end the program. The wait
// is bounded so that a server that never answers cannot keep the program alive.
class ExitSequence : public QObject {
    Q_OBJECT
public:
    ExitSequence(TcpSocket& serverConnection, const General& general, AppLog& log,
                 const Clock& clock, const LineIntake& intake, ServerLink& link);

    static constexpr int kLongestWaitMs = 5000;

    void ExitButtonClick();
    void ExitWaitTick();
    bool Exiting() const { return exiting_; }
    QString QuitLine() const;

signals:
    void ProgramEnded();

private:
    void End();

    TcpSocket& serverConnection_;
    const General& general_;
    AppLog& log_;
    const Clock& clock_;
    const LineIntake& intake_;
    ServerLink& link_;
    QTimer exitWaitTimer_;
    bool exiting_ = false;
    bool ended_ = false;
    QDateTime waitStarted_;
};
