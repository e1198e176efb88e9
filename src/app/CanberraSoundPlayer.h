#pragma once

#include "platform/SoundPlayer.h"

struct ca_context;

// Plays sounds through libcanberra, which plays on its own thread and so never blocks the window.
class CanberraSoundPlayer final : public SoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    void PlaySoundFile(const QString& path) override;

private:
    ca_context* context_ = nullptr;
};
