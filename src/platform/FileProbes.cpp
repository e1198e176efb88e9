/*
 * Answers questions about files and folders by asking the file system at the moment of the call,
 * so an answer can be out of date soon after. MakeWritableFolder also changes the disk, and levels
 * it has made stay when a later one fails.
 */
#include "platform/FileProbes.h"

#include <unistd.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace {

// Reads errno, so it must be called before anything else can overwrite the failed call's value.
QString Reason(const QString& path) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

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
    // Cannot be mistaken for kNoFileAttributes: 999 is 0x3E7, and the digit E holds a bit that no
    // permission flag uses.
    return static_cast<std::uint32_t>(info.permissions()) & 0xFFFFu;
}

QString WithFinalSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString MakeWritableFolder(const QString& folder) {
    if (folder.isEmpty()) {
        return QStringLiteral("no download folder is set");
    }
    const QString clean = QDir::cleanPath(
        QDir::isAbsolutePath(folder) ? folder : QDir::current().absoluteFilePath(folder));
    // One level at a time, so that the reason names the folder in the way.
    for (qsizetype end = clean.indexOf(QLatin1Char('/'), 1);; end = clean.indexOf('/', end + 1)) {
        const QString level = end < 0 ? clean : clean.left(end);
        if (::mkdir(QFile::encodeName(level).constData(), 0777) != 0 && errno != EEXIST) {
            return Reason(level);
        }
        if (end < 0) {
            break;
        }
    }
    // EEXIST also comes back for a plain file of that name, so the last level is checked here,
    // with errno set by hand for Reason.
    if (!QFileInfo(clean).isDir()) {
        errno = ENOTDIR;
        return Reason(clean);
    }
    if (::access(QFile::encodeName(clean).constData(), W_OK | X_OK) != 0) {
        return Reason(clean);
    }
    return {};
}
