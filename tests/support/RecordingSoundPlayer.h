#pragma once

#include <QStringList>

#include "platform/SoundPlayer.h"

// Notes the sound files the program asks to play.
class RecordingSoundPlayer final : public SoundPlayer {
public:
    void PlaySoundFile(const QString& path) override { played << path; }
    QStringList played;
};
