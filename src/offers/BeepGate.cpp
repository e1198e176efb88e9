/*
 * Holds beeps back after CloseGate until the count of a one-second timer equals five times the bot
 * table's upper bound.
 */
#include "offers/BeepGate.h"

#include "offers/Tables.h"

BeepGate::BeepGate(const OfferTables& tables) : tables_(tables) {
    shouldIBeepTimer_.setInterval(1000);
    connect(&shouldIBeepTimer_, &QTimer::timeout, this, &BeepGate::ShouldIBeepTimerTick);
}

void BeepGate::CloseGate() {
    beepAllowed_ = false;
    shouldIBeepTimer_.start();
}

void BeepGate::ShouldIBeepTimerTick() {
    const int counter = shouldIBeepTimerTag_.toInt() + 1;
    shouldIBeepTimerTag_ = QString::number(counter);
    const int upperBound = tables_.BotTable.UpperBound();
    // With an upper bound of 20, the gate opens at count 100.
    if (counter == 5 * upperBound && upperBound > 10) {
        beepAllowed_ = true;
        shouldIBeepTimer_.stop();
    }
}
