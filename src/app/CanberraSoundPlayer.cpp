/*
 * Holds one libcanberra context from construction to destruction; without a context, or for a file
 * that does not exist, playing does nothing.
 */
#include "app/CanberraSoundPlayer.h"

#include <canberra.h>

#include <QFile>
#include <QFileInfo>

CanberraSoundPlayer::CanberraSoundPlayer() {
    if (ca_context_create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
    }
}

CanberraSoundPlayer::~CanberraSoundPlayer() {
    if (context_) {
        ca_context_destroy(context_);
    }
}

void CanberraSoundPlayer::PlaySoundFile(const QString& path) {
    if (!context_ || !QFileInfo::exists(path)) {
        return;
    }
    const QByteArray file = QFile::encodeName(path);
    // The closing nullptr ends libcanberra's variable list of names and values.
    ca_context_play(context_, 0, CA_PROP_MEDIA_FILENAME, file.constData(), nullptr);
}
