#include "platform/FileReplacer.h"

#include <unistd.h>

#include <QFile>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>

#include "platform/BackgroundPools.h"
#include "platform/LocalTrust.h"

struct FileReplacer::Shared {
    QString path;
    std::mutex mutex;
    std::condition_variable idle;
    std::optional<QByteArray> pending;
    bool running = false;
    QString error;
};

FileReplacer::FileReplacer(QString path, WriteMode mode, BackgroundPools& pools)
    : shared_(std::make_shared<Shared>()), mode_(mode), pools_(pools) {
    shared_->path = std::move(path);
}

FileReplacer::~FileReplacer() {
    std::unique_lock lock(shared_->mutex);
    shared_->idle.wait(lock, [this] { return !shared_->running; });
}

QString FileReplacer::Error() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->error;
}

void FileReplacer::Replace(QByteArray content) {
    if (mode_ == WriteMode::Inline) {
        const QString error = Write(shared_->path, content);
        const std::lock_guard lock(shared_->mutex);
        shared_->error = error;
        return;
    }
    bool start = false;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->pending = std::move(content);
        start = !shared_->running;
        shared_->running = true;
    }
    if (start) {
        pools_.StartWrite([shared = shared_] { Drain(shared); });
    }
}

void FileReplacer::Drain(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        QByteArray content;
        {
            const std::lock_guard lock(shared->mutex);
            if (!shared->pending) {
                shared->running = false;
                shared->idle.notify_all();
                return;
            }
            content = std::move(*shared->pending);
            shared->pending.reset();
        }
        const QString error = Write(shared->path, content);
        const std::lock_guard lock(shared->mutex);
        shared->error = error;
    }
}

QString FileReplacer::Write(const QString& path, const QByteArray& content) {
    const QString written = path + QStringLiteral(".new");
    QFile file(written);
    // Made anew, so that it is the user's alone from its first byte whatever a leftover had.
    QFile::remove(written);
    const bool saved = file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile) &&
                       file.write(content) == content.size() && file.flush();
    if (!saved || std::rename(QFile::encodeName(written).constData(),
                              QFile::encodeName(path).constData()) != 0) {
        file.close();
        QFile::remove(written);
        return QStringLiteral("cannot write ") + path;
    }
    // Renamed first, then made durable: a flush may wait long behind a download's dirty data,
    // and a client killed meanwhile must still find the new content. A power cut in between
    // leaves at worst a damaged record, which is kept aside when read.
    const bool durable = ::fsync(file.handle()) == 0;
    file.close();
    return durable ? QString() : QStringLiteral("cannot flush ") + path;
}
