#pragma once

#include <QFileInfo>
#include <QStringList>

#include "platform/ReplaceSteps.h"

// The disk's steps, each named in a log as it is taken; the one numbered failAt fails instead.
class LoggedReplaceSteps : public DiskReplaceSteps {
public:
    explicit LoggedReplaceSteps(QString folder) : folder_(std::move(folder)) {}

    int Create(const QString& path) override {
        return Take("create " + Name(path)) ? DiskReplaceSteps::Create(path) : -1;
    }
    bool WriteAll(int descriptor, const QByteArray& content) override {
        return Take("write") && DiskReplaceSteps::WriteAll(descriptor, content);
    }
    bool SyncData(int descriptor) override {
        return Take("sync data") && DiskReplaceSteps::SyncData(descriptor);
    }
    bool Close(int descriptor) override {
        // The descriptor is closed even when the close is said to fail, as the system does.
        const bool closed = DiskReplaceSteps::Close(descriptor);
        return Take("close") && closed;
    }
    bool Exists(const QString& path) override {
        log.push_back("exists " + Name(path));
        return DiskReplaceSteps::Exists(path);
    }
    bool Rename(const QString& from, const QString& to) override {
        return Take("rename " + Name(from) + " to " + Name(to)) &&
               DiskReplaceSteps::Rename(from, to);
    }
    bool SyncFolder(const QString& folder) override {
        return Take("sync folder " + QString(folder == folder_ ? "(its own)" : folder)) &&
               DiskReplaceSteps::SyncFolder(folder);
    }
    void Remove(const QString& path) override {
        log.push_back("remove " + Name(path));
        DiskReplaceSteps::Remove(path);
    }

    QStringList log;
    int failAt = -1;
    QStringList failed;

private:
    static QString Name(const QString& path) { return QFileInfo(path).fileName(); }
    // The steps that can fail are counted from 0.
    bool Take(const QString& step) {
        log.push_back(step);
        const bool fails = taken_++ == failAt;
        if (fails) {
            failed.push_back(step);
        }
        return !fails;
    }

    QString folder_;
    int taken_ = 0;
};
