#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class Client;

// The two roads out to the server: at once (SendServerCommand) and the paced queue
// CommandsList, which CommandsTimer works off one command per full pause.
class CommandRoads : public QObject {
    Q_OBJECT
public:
    explicit CommandRoads(Client& client);

    void SendServerCommand(const QString& text);
    // Appends to the paced queue; callers never remove or reorder entries.
    void QueueCommand(const QString& text);

    void CommandsTimerTick();
    void ImmediateCommandsTimerTick();

    // The pause counter lives as text in the timer's tag; an empty tag counts as 0.
    int PauseCounter() const { return CommandsTimerTag.toInt(); }
    // Sets the counter to the full pause: commandpause / 10 + 1 ticks.
    void SetFullPause();

    QTimer CommandsTimer;
    QTimer ImmediateCommandsTimer;
    QString CommandsTimerTag;

private:
    Client& client_;
};
