/*
 * Forbids beeps and lets a one-second timer allow them again once its tick count fits the size of
 * the bot table.
 */
#include "shell/BeepGate.h"

#include "session/Client.h"

BeepGate::BeepGate(Client& client) : client_(client) {
    ShouldIBeepTimer.setInterval(1000);
    connect(&ShouldIBeepTimer, &QTimer::timeout, this, &BeepGate::ShouldIBeepTimerTick);
}

void BeepGate::CloseGate() {
    client_.general.BeepAllowed = false;
    ShouldIBeepTimer.start();
}

void BeepGate::ShouldIBeepTimerTick() {
    const int counter = ShouldIBeepTimerTag.toInt() + 1;
    ShouldIBeepTimerTag = QString::number(counter);
    const int upperBound = client_.general.Tables.BotTable.UpperBound();
    // With an upper bound of 12 the gate opens when the count is 60; at 10 or below it stays
    // closed.
    if (counter == 5 * upperBound && upperBound > 10) {
        client_.general.BeepAllowed = true;
        ShouldIBeepTimer.stop();
    }
}
