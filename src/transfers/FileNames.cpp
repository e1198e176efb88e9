#include "transfers/FileNames.h"

#include <QDir>
#include <QFileInfo>

#include "platform/UniqueFileName.h"

namespace {

// Control characters cut a line or a terminal's text; format characters (the bidi overrides
// among them) show a name other than the one on disk ("exe.txt" for "txt.exe" written backwards).
bool Unprintable(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// Whole characters, so that one outside the first plane is read as itself, not as two halves.
QString WithUnprintablesReplaced(const QString& name) {
    QString replaced;
    replaced.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        if (Unprintable(c)) {
            replaced += QLatin1Char('_');
        } else {
            replaced += QString::fromUcs4(&c, 1);
        }
    }
    return replaced;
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
    name = WithUnprintablesReplaced(name);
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
    return ShortenedFileName(name);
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
    // is spelled (a link to it, a final "/" or not). Joined by hand: QDir takes a name that starts
    // with ':' for a resource and would give it back alone, a path in the current folder.
    const QString path =
        canonicalFolder +
        (canonicalFolder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name;
    const QFileInfo file(path);
    if (file.isSymLink() || (file.exists() && file.canonicalPath() != canonicalFolder)) {
        return {};
    }
    return path;
}
