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
    void AskYesNo(const QString& text, MessageIcon icon, const QString& title,
                  std::function<void(bool)>) override {
        MessageBox(text, icon, title);
    }
};

// gleaner-get makes no sound.
class NoSounds final : public SoundPlayer {
public:
    void PlaySoundFile(const QString&) override {}
};
