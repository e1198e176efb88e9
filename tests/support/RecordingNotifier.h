#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/Notifier.h"

// Keeps every message box it was asked to show; questions wait for the test to answer them.
class RecordingNotifier : public Notifier {
public:
    struct Shown {
        QString text;
        MessageIcon icon;
        QString title;
    };
    void MessageBox(const QString& text, MessageIcon icon, const QString& title) override {
        shown.push_back({text, icon, title});
    }
    void AskYesNo(const QString& text, MessageIcon icon, const QString& title,
                  std::function<void(bool yes)> answered) override {
        shown.push_back({text, icon, title});
        pendingAnswers.push_back(std::move(answered));
    }
    std::vector<Shown> shown;
    std::vector<std::function<void(bool)>> pendingAnswers;
};

// A notifier that behaves like a box running its own event loop: while a box is "open" it runs
// the given work once (a timer tick, say), as a nested loop would. Handlers must stay correct
// even then.
class PumpingNotifier final : public RecordingNotifier {
public:
    void MessageBox(const QString& text, MessageIcon icon, const QString& title) override {
        RecordingNotifier::MessageBox(text, icon, title);
        if (whileOpen && !pumping_) {
            pumping_ = true;
            whileOpen();
            pumping_ = false;
        }
    }
    std::function<void()> whileOpen;

private:
    bool pumping_ = false;
};
