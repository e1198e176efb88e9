/*
 * Finds sound files and plays them through a shared libcanberra context, made on first use.
 */
#include "shell/Sounds.h"

#include <canberra.h>

#include <QCoreApplication>
#include <QFileInfo>

namespace {

ca_context* SoundContext() {
    // One context for the program's life; it plays asynchronously on its own thread.
    static ca_context* context = [] {
        ca_context* made = nullptr;
        if (ca_context_create(&made) != CA_SUCCESS) {
            // The null is kept as well: creation is tried once, and after a failure later calls
            // play nothing.
            return static_cast<ca_context*>(nullptr);
        }
        return made;
    }();
    return context;
}

}  // namespace

void PlaySoundFile(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return;
    }
    ca_context* context = SoundContext();
    if (!context) {
        return;
    }
    const QByteArray file = path.toLocal8Bit();
    ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, file.constData(), nullptr);
}

QString SoundFilePath(const QString& dataFolder, const QString& fileName) {
    const QString inData = dataFolder + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(inData)) {
        return inData;
    }
    const QString installed = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/../share/gleaner/sounds/") + fileName;
    if (QFileInfo::exists(installed)) {
        return installed;
    }
    // The last candidate is returned without a test, so the result may name a missing file;
    // PlaySoundFile checks for that itself.
    return QStringLiteral(GLEANER_SHARE_DIR "/sounds/") + fileName;
}
