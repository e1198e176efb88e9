#pragma once

#include <QString>
#include <functional>

enum class MessageIcon { None, Information, Exclamation, Critical };

// Message boxes. They never wait for the user: a handler that shows one carries on at once, and
// a question's answer arrives later through its callback. (A box that ran its own event loop let
// timer ticks and socket events run inside the handler that showed it.)
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void MessageBox(const QString& text, MessageIcon icon, const QString& title) = 0;
    // A Yes/No question; answered(true) on Yes. Nothing is called when the box is dismissed
    // without an answer.
    virtual void AskYesNo(const QString& text, MessageIcon icon, const QString& title,
                          std::function<void(bool yes)> answered) = 0;
};
