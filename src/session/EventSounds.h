#pragma once

#include <QString>

class SoundPlayer;
struct General;

// Plays one of the event sounds of the data folder (a new bot, a finished download, ...) while
// the sounds setting is on.
void PlayEventSound(SoundPlayer& sounds, const General& general, const QString& fileName);
