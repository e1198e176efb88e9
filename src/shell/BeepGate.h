#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class Client;

// Holds the new-bot sound back after each welcome until enough seconds have passed for the
// number of bots found.
class BeepGate : public QObject {
    Q_OBJECT
public:
    explicit BeepGate(Client& client);

    // The welcome closes the gate and starts counting.
    void CloseGate();
    void ShouldIBeepTimerTick();

    QTimer ShouldIBeepTimer;
    // A counter as decimal text; empty reads as 0, never reset.
    QString ShouldIBeepTimerTag;

private:
    Client& client_;
};
