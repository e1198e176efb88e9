/*
 * Plays the named sound from the data folder only when the sounds setting equals 1.
 */
#include "session/EventSounds.h"

#include "platform/SoundPlayer.h"
#include "session/General.h"

void PlayEventSound(SoundPlayer& sounds, const General& general, const QString& fileName) {
    if (general.Settings.sounds == 1) {
        sounds.PlaySoundFile(SoundFilePath(general.DataFolder, fileName));
    }
}
