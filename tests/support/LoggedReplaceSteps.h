#pragma once

#include <QFileInfo>
#include <QStringList>
#include <memory>

#include "platform/ReplaceSteps.h"
#include "support/StepLog.h"

// The disk's steps, each named in the journal as it is taken; the one it says fails instead.
// Several step objects may share one journal, to number the steps of several files together.
class LoggedReplaceSteps : public DiskReplaceSteps {
public:
    explicit LoggedReplaceSteps(QString folder,
                                std::shared_ptr<StepLog> journal = std::make_shared<StepLog>())
        : journal(std::move(journal)), folder_(std::move(folder)) {}

    int Create(const QString& path) override {
        return journal->Take(
            "create " + Name(path), [&] { return DiskReplaceSteps::Create(path); }, -1);
    }
    bool WriteAll(int descriptor, const QByteArray& content) override {
        return journal->Take(
            "write", [&] { return DiskReplaceSteps::WriteAll(descriptor, content); }, false);
    }
    bool SyncData(int descriptor) override {
        return journal->Take(
            "sync data", [&] { return DiskReplaceSteps::SyncData(descriptor); }, false);
    }
    bool Close(int descriptor) override {
        // The descriptor is closed even when the close is said to fail, as the system does.
        const bool closed = DiskReplaceSteps::Close(descriptor);
        return journal->Take(
            "close", [closed] { return closed; }, false);
    }
    bool Exists(const QString& path) override {
        journal->Note("exists " + Name(path));
        return DiskReplaceSteps::Exists(path);
    }
    bool Rename(const QString& from, const QString& to) override {
        return journal->Take(
            "rename " + Name(from) + " to " + Name(to),
            [&] { return DiskReplaceSteps::Rename(from, to); }, false);
    }
    bool SyncFolder(const QString& folder) override {
        return journal->Take(
            "sync folder " + QString(folder == folder_ ? "(its own)" : folder),
            [&] { return DiskReplaceSteps::SyncFolder(folder); }, false);
    }
    void Remove(const QString& path) override {
        journal->Note("remove " + Name(path));
        DiskReplaceSteps::Remove(path);
    }

    const std::shared_ptr<StepLog> journal;

private:
    static QString Name(const QString& path) { return QFileInfo(path).fileName(); }

    QString folder_;
};
