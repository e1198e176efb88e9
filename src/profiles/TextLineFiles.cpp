#include "profiles/TextLineFiles.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "platform/LocalTrust.h"
#include "platform/TextCodec.h"

bool WriteTextLines(const QString& path, const QStringList& lines) {
    if (path.isEmpty()) {
        return false;
    }
    QByteArray bytes;
    for (QString line : lines) {
        // A value pasted with a line break must not become a line (a key) of its own.
        line.remove(QLatin1Char('\r'));
        line.remove(QLatin1Char('\n'));
        bytes += line.toUtf8() + "\r\n";
    }
    // Written beside it, for the user alone from its first byte (profiles hold passwords), then
    // renamed over it, so that a reader finds the old lines or the new ones.
    const QString written = path + QStringLiteral(".new");
    QFile::remove(written);
    QFile file(written);
    const bool saved = file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile) &&
                       file.write(bytes) == bytes.size() && file.flush() &&
                       ::fsync(file.handle()) == 0;
    file.close();
    if (!saved || std::rename(QFile::encodeName(written).constData(),
                              QFile::encodeName(path).constData()) != 0) {
        QFile::remove(written);
        return false;
    }
    return true;
}

std::optional<QStringList> ReadTextLines(const QString& path) {
    // Opening a pipe or a device would block or never end.
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // A byte order mark left by an editor would hide the first key.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    QStringList lines;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        lines << DecodeWireText(line);
    }
    if (bytes.endsWith('\n')) {
        lines.removeLast();
    }
    return lines;
}
