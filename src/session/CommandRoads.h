#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class AppLog;
struct DebugViews;
class TcpSocket;
struct Settings;

// The two roads out to the server: at once (SendServerCommand) and the paced queue
// CommandsList, which CommandsTimer works off one command per full pause.
class CommandRoads : public QObject {
    Q_OBJECT
public:
    CommandRoads(TcpSocket& serverConnection, DebugViews& debug, AppLog& log,
                 const Settings& settings);

    // True while the link to the server is up.
    bool Connected() const;
    void SendServerCommand(const QString& text);
    // Appends to the paced queue (sent at once when nothing waits and the pause has passed);
    // callers never remove or reorder entries.
    void QueueCommand(const QString& text);

    void CommandsTimerTick();
    void ImmediateCommandsTimerTick();
    // The timer runs only while a command waits or the pause counts down on a connected link (a
    // tick does nothing otherwise); it starts again when a command is queued or the link comes
    // up.
    void EnableCommandsTimer();
    // The link came up: nothing has gone from the queue over it yet, so its first command owes
    // no pause.
    void LinkUp();
    const QTimer& CommandsTimer() const { return commandsTimer_; }
    const QTimer& ImmediateCommandsTimer() const { return immediateCommandsTimer_; }

    // The pause counter lives as text in the timer's tag; an empty tag counts as 0.
    int PauseCounter() const { return commandsTimerTag_.toInt(); }
    // Sets the counter to the full pause: commandpause / 10 + 1 ticks.
    void SetFullPause();

private:
    void SendFirstQueued();

    TcpSocket& serverConnection_;
    DebugViews& debug_;
    AppLog& log_;
    const Settings& settings_;
    QTimer commandsTimer_;
    QTimer immediateCommandsTimer_;
    QString commandsTimerTag_;
};
