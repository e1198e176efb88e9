#pragma once

#include <QTextStream>

#include "platform/Notifier.h"
#include "platform/SoundPlayer.h"

// Without a window a message box is a line on standard error, and a question is answered No.
class PlainNotifier final : public Notifier {
public:
    void MessageBox(const QString& text, MessageIcon, const QString& title) override {
        QTextStream(stderr) << title << ": " << QString(text).replace(QStringLiteral("\r\n"), " ")
                            << '\n';
    }
    // Nobody is there to answer: the question is shown and answered no, which refuses what it
    // asks (a certificate that failed its checks).
    void AskYesNo(const QString& text, MessageIcon icon, const QString& title,
                  std::function<void(bool)> answer) override {
        MessageBox(text, icon, title);
        answer(false);
    }
};

// gleaner-get makes no sound.
class NoSounds final : public SoundPlayer {
public:
    void PlaySoundFile(const QString&) override {}
};
