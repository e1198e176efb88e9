#pragma once

#include <QString>

// Plays a wave file without blocking the window; a missing file or sound device plays nothing.
void PlaySoundFile(const QString& path);

// Where a sound file is: the data folder first, then the folder that ships the sounds.
QString SoundFilePath(const QString& dataFolder, const QString& fileName);
