#pragma once

#include <QFile>
#include <QString>

// A file far longer to hash than any wait of a test: a whole hash of it (MD5 and CRC-32) takes
// many seconds even optimised, a piece of it a few milliseconds. Made sparse, it takes no room
// on the disk, and a check of it that is cancelled reads a piece or two.
inline constexpr qint64 kLargeFileBytes = qint64{8} << 30;
// A bound on what should be prompt (a block written, a check cancelled, an owner gone): more than
// a loaded machine needs, and well under the time that a whole large file's hash takes.
inline constexpr int kPromptMs = 3000;

// False when the file could not be made that long.
inline bool MakeSparseFile(const QString& path, qint64 size = kLargeFileBytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}
