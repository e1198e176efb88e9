/*
 * Turns raw input bytes into text or a file's content, and names a broken check on stderr before
 * aborting.
 */
#include "FuzzInput.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#include "platform/TextCodec.h"

QString FuzzText(const uint8_t* data, size_t size) {
    return DecodeWireText(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

bool WriteFuzzFile(const QString& path, const uint8_t* data, size_t size) {
    QFile file(path);
    // A short write is a failure too, and Truncate keeps a longer earlier input from leaving its
    // tail.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
               static_cast<qint64>(size);
}

void FuzzRequire(bool holds, const char* what) {
    if (holds) {
        return;
    }
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

QString FuzzFolderTemplate() {
    const QString memory = QStringLiteral("/dev/shm");
    // A path that does not exist is not writable either, so the temporary folder is taken then.
    const QString base = QFileInfo(memory).isWritable() ? memory : QDir::tempPath();
    return base + QStringLiteral("/gleaner-fuzz-XXXXXX");
}
