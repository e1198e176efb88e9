#pragma once

#include <QString>

// Plays wave files without blocking the window; the program's sounds go through one of these so
// that tests see them without playing them.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // A missing file or sound device plays nothing.
    virtual void PlaySoundFile(const QString& path) = 0;
};

// Where a sound file is: the data folder first, then the folder that ships the sounds.
QString SoundFilePath(const QString& dataFolder, const QString& fileName);
