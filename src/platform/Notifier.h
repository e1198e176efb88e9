#pragma once

#include <QString>

enum class MessageIcon { None, Information, Exclamation, Critical };

// Message boxes. The windows show them; tests record them instead of blocking.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void MessageBox(const QString& text, MessageIcon icon, const QString& title) = 0;
};

// Keeps every message box it was asked to show; for tests and headless runs.
class RecordingNotifier final : public Notifier {
public:
    struct Shown {
        QString text;
        MessageIcon icon;
        QString title;
    };
    void MessageBox(const QString& text, MessageIcon icon, const QString& title) override {
        shown.push_back({text, icon, title});
    }
    std::vector<Shown> shown;
};
