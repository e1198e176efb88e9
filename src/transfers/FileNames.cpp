#include "transfers/FileNames.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr qsizetype kLongestNameBytes = 255;

// Shortens the name to at most 255 bytes of UTF-8, keeping its extension when that fits, and
// never splitting a character.
QString Shortened(const QString& name) {
    if (name.toUtf8().size() <= kLongestNameBytes) {
        return name;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot > 0 ? name.mid(dot) : QString();
    if (extension.toUtf8().size() > kLongestNameBytes / 2) {
        extension.clear();
    }
    QString stem = extension.isEmpty() ? name : name.left(dot);
    while (!stem.isEmpty() && (stem + extension).toUtf8().size() > kLongestNameBytes) {
        stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return stem + extension;
}

}  // namespace

QString StripFilePath(const QString& text) {
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] == QLatin1Char(':') || text[i] == QLatin1Char('\\')) {
            return text.mid(i + 1);
        }
    }
    return text;
}

QString SanitisedFileName(const QString& offered) {
    QString name = offered.contains(QLatin1String(":\\")) ? StripFilePath(offered) : offered;
    for (const char replaced : {'\\', '/', '*', '?', '|', '<', '>', '"'}) {
        name.replace(QLatin1Char(replaced), QLatin1Char('_'));
    }
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char('_');
        }
    }
    // Some file systems drop trailing dots and blanks ("movie.mkv." is "movie.mkv" on FAT), so
    // such a name would meet another file; a leading dot hides a file, a leading dash reads as an
    // option to the user's tools.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) {
        name.chop(1);
    }
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-'))) {
        name[0] = QLatin1Char('_');
    }
    if (name.isEmpty()) {
        return QStringLiteral("_");
    }
    return Shortened(name);
}

QString FolderProblem(const QString& folder) {
    if (!QFileInfo(folder).isDir()) {
        return QStringLiteral("the download folder ") + folder + QStringLiteral(" does not exist");
    }
    return QStringLiteral("the name leads outside the download folder");
}

QString PathInsideFolder(const QString& folder, const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
        return {};
    }
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty()) {
        return {};
    }
    // Named from the folder's canonical path, so that one file has one name however the folder
    // is spelled (a link to it, a final "/" or not).
    const QString path = QDir(canonicalFolder).filePath(name);
    const QFileInfo file(path);
    if (file.isSymLink() || (file.exists() && file.canonicalPath() != canonicalFolder)) {
        return {};
    }
    return path;
}
