/*
 * Looks for a sound in the data folder, then beside the installed program, and falls back to the
 * compiled-in share folder.
 */
#include <QCoreApplication>
#include <QFileInfo>

#include "platform/SoundPlayer.h"

QString SoundFilePath(const QString& dataFolder, const QString& fileName) {
    QString inData = dataFolder + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(inData)) {
        return inData;
    }
    QString installed = QCoreApplication::applicationDirPath() +
                        QStringLiteral("/../share/gleaner/sounds/") + fileName;
    if (QFileInfo::exists(installed)) {
        return installed;
    }
    // Returned without an existence test, so the path may name no file.
    return QStringLiteral(GLEANER_SHARE_DIR "/sounds/") + fileName;
}
