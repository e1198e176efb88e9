#include "platform/FileReplacer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <condition_variable>
#include <cstring>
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
    // Who waits to hear of the pending content; a skipped content's listeners hear of the one
    // that replaced it, which holds their change.
    std::vector<Done> waiting;
    bool running = false;
    QString error;
    // The event loop's thread's own: false once the replacer is gone.
    bool listening = true;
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
    shared_->listening = false;
    std::unique_lock lock(shared_->mutex);
    shared_->idle.wait(lock, [this] { return !shared_->running; });
}

QString FileReplacer::Error() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->error;
}

void FileReplacer::Replace(QByteArray content, Done done) {
    if (mode_ == WriteMode::Inline) {
        const QString error = Write(*shared_->steps, shared_->path, content);
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->error = error;
        }
        if (done) {
            done(error);
        }
        return;
    }
    bool start = false;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->pending = std::move(content);
        if (done) {
            shared_->waiting.push_back(std::move(done));
        }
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
        std::vector<Done> told;
        {
            const std::lock_guard lock(shared->mutex);
            if (!shared->pending) {
                shared->running = false;
                shared->idle.notify_all();
                return;
            }
            content = std::move(*shared->pending);
            shared->pending.reset();
            told.swap(shared->waiting);
        }
        const QString error = Write(*shared->steps, shared->path, content);
        {
            const std::lock_guard lock(shared->mutex);
            shared->error = error;
        }
        Tell(shared, std::move(told), error);
    }
}

void FileReplacer::Tell(const std::shared_ptr<Shared>& shared, std::vector<Done> told,
                        const QString& error) {
    if (told.empty()) {
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [shared, told = std::move(told), error] {
            if (!shared->listening) {
                return;
            }
            for (const Done& done : told) {
                done(error);
            }
        },
        Qt::QueuedConnection);
}

QString FileReplacer::Write(ReplaceSteps& steps, const QString& path, const QByteArray& content) {
    const QString written = path + QStringLiteral(".new");
    // Said with the system's reason, read before the clean-up can change it.
    const auto cannot = [&](const char* what, bool removeWritten = true) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (removeWritten) {
            steps.Remove(written);
        }
        return QStringLiteral("cannot %1 %2: %3").arg(QLatin1String(what), path, reason);
    };
    // Made anew, so that it is the user's alone from its first byte whatever a leftover had.
    steps.Remove(written);
    const int descriptor = steps.Create(written);
    if (descriptor < 0) {
        return cannot("write", false);
    }
    // On the disk before its name is: renamed first, a power cut could leave the name on half
    // the content.
    const bool saved = steps.WriteAll(descriptor, content) && steps.SyncData(descriptor);
    if (!steps.Close(descriptor) || !saved) {
        return cannot("write");
    }
    // A missing file is not renamed aside: the last good copy is then the only whole one.
    if (steps.Exists(path) && !steps.Rename(path, LastGoodCopy(path))) {
        return cannot("write");
    }
    if (!steps.Rename(written, path)) {
        return cannot("write");
    }
    return steps.SyncFolder(QFileInfo(path).absolutePath()) ? QString() : cannot("flush", false);
}
