/*
 * Finds a free name by comparing lower-cased folder entries, so names differing only in case
 * collide; it creates nothing.
 */
#include "platform/UniqueFileName.h"

#include <QDir>
#include <QSet>

QString MakeUniqueFileName(const QString& folder, const QString& name) {
    QSet<QString> taken;
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot)) {
        taken.insert(entry.toLower());
    }
    QString prefix;
    // With a.txt and duplicate_1_of_a.txt taken, the result is duplicate_2_of_a.txt.
    for (int n = 1; taken.contains((prefix + name).toLower()); ++n) {
        prefix = QStringLiteral("duplicate_%1_of_").arg(n);
    }
    return prefix + name;
}
