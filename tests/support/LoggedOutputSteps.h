#pragma once

#include <QFileInfo>
#include <map>
#include <memory>
#include <mutex>

#include "platform/OutputSteps.h"
#include "support/StepLog.h"

// A downloaded file's steps on the disk, each named in the journal with the file's name as it is
// taken; the one the journal says fails instead.
class LoggedOutputSteps : public DiskOutputSteps {
public:
    explicit LoggedOutputSteps(std::shared_ptr<StepLog> journal = std::make_shared<StepLog>())
        : journal(std::move(journal)) {}

    int Create(const QString& path) override {
        return Named(
            path, journal->Take(
                      "create " + Name(path), [&] { return DiskOutputSteps::Create(path); }, -1));
    }
    int Open(const QString& path) override {
        return Named(path,
                     journal->Take(
                         "open " + Name(path), [&] { return DiskOutputSteps::Open(path); }, -1));
    }
    ssize_t WriteAt(int descriptor, const char* data, size_t size, off_t offset) override {
        return journal->Take(
            QStringLiteral("pwrite %1 at %2").arg(NameOf(descriptor)).arg(offset),
            [&] { return DiskOutputSteps::WriteAt(descriptor, data, size, offset); }, ssize_t{-1});
    }
    int SyncData(int descriptor) override {
        return journal->Take(
            "fdatasync " + NameOf(descriptor),
            [&] { return DiskOutputSteps::SyncData(descriptor); }, -1);
    }
    int Close(int descriptor) override {
        const QString name = NameOf(descriptor);
        // Released even when the close is said to fail, as the system does.
        const int closed = DiskOutputSteps::Close(descriptor);
        return journal->Take(
            "close " + name, [closed] { return closed; }, -1);
    }

    const std::shared_ptr<StepLog> journal;

private:
    static QString Name(const QString& path) { return QFileInfo(path).fileName(); }
    int Named(const QString& path, int descriptor) {
        const std::lock_guard lock(mutex_);
        names_[descriptor] = Name(path);
        return descriptor;
    }
    QString NameOf(int descriptor) {
        const std::lock_guard lock(mutex_);
        return names_[descriptor];
    }

    std::mutex mutex_;
    std::map<int, QString> names_;
};
