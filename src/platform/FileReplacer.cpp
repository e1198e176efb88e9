#include "platform/FileReplacer.h"

#include <QFileInfo>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/BackgroundPools.h"
#include "platform/ReplaceSteps.h"

struct FileReplacer::Shared {
    QString path;
    std::shared_ptr<ReplaceSteps> steps;
    std::mutex mutex;
    std::condition_variable idle;
    std::optional<QByteArray> pending;
    bool running = false;
    QString error;
};

FileReplacer::FileReplacer(QString path, WriteMode mode, BackgroundPools& pools,
                           std::shared_ptr<ReplaceSteps> steps)
    : shared_(std::make_shared<Shared>()), mode_(mode), pools_(pools) {
    shared_->path = std::move(path);
    shared_->steps = steps ? std::move(steps) : std::make_shared<DiskReplaceSteps>();
}

QString FileReplacer::LastGoodCopy(const QString& path) {
    return path + QStringLiteral(".bak");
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
        const QString error = Write(*shared_->steps, shared_->path, content);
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
        const QString error = Write(*shared->steps, shared->path, content);
        const std::lock_guard lock(shared->mutex);
        shared->error = error;
    }
}

QString FileReplacer::Write(ReplaceSteps& steps, const QString& path, const QByteArray& content) {
    const QString written = path + QStringLiteral(".new");
    const QString cannotWrite = QStringLiteral("cannot write ") + path;
    // Made anew, so that it is the user's alone from its first byte whatever a leftover had.
    steps.Remove(written);
    const int descriptor = steps.Create(written);
    if (descriptor < 0) {
        return cannotWrite;
    }
    // On the disk before its name is: renamed first, a power cut could leave the name on half
    // the content.
    const bool saved = steps.WriteAll(descriptor, content) && steps.SyncData(descriptor);
    if (!steps.Close(descriptor) || !saved) {
        steps.Remove(written);
        return cannotWrite;
    }
    // A missing file is not renamed aside: the last good copy is then the only whole one.
    if (steps.Exists(path) && !steps.Rename(path, LastGoodCopy(path))) {
        steps.Remove(written);
        return cannotWrite;
    }
    if (!steps.Rename(written, path)) {
        steps.Remove(written);
        return cannotWrite;
    }
    return steps.SyncFolder(QFileInfo(path).absolutePath())
               ? QString()
               : QStringLiteral("cannot flush ") + path;
}
