#pragma once

#include <QByteArray>
#include <QString>

// The file system calls by which a file's content is replaced, one by one, so that tests can
// watch their order and fail each in turn. Every call may run beside the event loop.
class ReplaceSteps {
public:
    virtual ~ReplaceSteps() = default;

    // Opens a new file for writing: created here (not found), the user's alone, no link followed.
    // A descriptor, or -1 when it cannot.
    virtual int Create(const QString& path) = 0;
    virtual bool WriteAll(int descriptor, const QByteArray& content) = 0;
    // The file's data reaches the disk.
    virtual bool SyncData(int descriptor) = 0;
    virtual bool Close(int descriptor) = 0;
    virtual bool Exists(const QString& path) = 0;
    virtual bool Rename(const QString& from, const QString& to) = 0;
    // The folder's names (a rename in it) reach the disk.
    virtual bool SyncFolder(const QString& folder) = 0;
    virtual void Remove(const QString& path) = 0;
};

// The steps on the real file system.
class DiskReplaceSteps : public ReplaceSteps {
public:
    int Create(const QString& path) override;
    bool WriteAll(int descriptor, const QByteArray& content) override;
    bool SyncData(int descriptor) override;
    bool Close(int descriptor) override;
    bool Exists(const QString& path) override;
    bool Rename(const QString& from, const QString& to) override;
    bool SyncFolder(const QString& folder) override;
    void Remove(const QString& path) override;
};
