#include "platform/FileProbes.h"

#include <QFile>
#include <QFileInfo>

bool FileExists(const QString& path) {
    // Only regular files: opening a pipe for reading blocks until a writer comes.
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    file.close();
    return true;
}

std::uint32_t ReadFileAttributes(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return kNoFileAttributes;
    }
    return static_cast<std::uint32_t>(info.permissions()) & 0xFFFFu;
}

QString WithFinalSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
