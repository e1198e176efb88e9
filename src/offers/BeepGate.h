#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

struct OfferTables;

// Holds the new-bot sound back after each welcome until enough seconds have passed for the
// number of bots found.
class BeepGate : public QObject {
    Q_OBJECT
public:
    explicit BeepGate(const OfferTables& tables);

    // The welcome closes the gate and starts counting.
    void CloseGate();
    // The tables' reset: no sound until the gate opens again.
    void ForbidBeep() { beepAllowed_ = false; }
    void ShouldIBeepTimerTick();

    bool BeepAllowed() const { return beepAllowed_; }
    const QTimer& ShouldIBeepTimer() const { return shouldIBeepTimer_; }
    // A counter as decimal text; empty reads as 0, never reset.
    const QString& ShouldIBeepTimerTag() const { return shouldIBeepTimerTag_; }

private:
    const OfferTables& tables_;
    QTimer shouldIBeepTimer_;
    QString shouldIBeepTimerTag_;
    bool beepAllowed_ = false;
};
