/*
 * Makes a file name that fits the byte limit and is not yet taken in a folder, by shortening first
 * and then trying numbered prefixes.
 */
#include "platform/UniqueFileName.h"

#include <QDir>
#include <QSet>

QString ShortenedFileName(const QString& name) {
    if (name.toUtf8().size() <= kLongestFileNameBytes) {
        return name;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot > 0 ? name.mid(dot) : QString();
    // An ending over 127 bytes counts as part of the stem, so it may be cut.
    if (extension.toUtf8().size() > kLongestFileNameBytes / 2) {
        extension.clear();
    }
    QString stem = extension.isEmpty() ? name : name.left(dot);
    while (!stem.isEmpty() && (stem + extension).toUtf8().size() > kLongestFileNameBytes) {
        // A low surrogate goes together with the unit before it, so no half character stays.
        stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return stem + extension;
}

QString MakeUniqueFileName(const QString& folder, const QString& name) {
    QSet<QString> taken;
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot)) {
        taken.insert(entry.toLower());
    }
    QString candidate = ShortenedFileName(name);
    for (int n = 1; taken.contains(candidate.toLower()); ++n) {
        // The prefix goes on the original name, not on the last candidate, so prefixes never pile
        // up.
        candidate = ShortenedFileName(QStringLiteral("duplicate_%1_of_").arg(n) + name);
    }
    return candidate;
}
