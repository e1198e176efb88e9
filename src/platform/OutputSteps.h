#pragma once

#include <sys/types.h>

#include <QString>

// The system calls by which a downloaded file is opened, written, flushed and closed, one by
// one, so that tests can watch their order and fail each in turn. Each answers as the call
// does: -1 (or nothing written) with errno set. They run on the writer's thread as well as on
// the event loop's.
class OutputSteps {
public:
    virtual ~OutputSteps() = default;

    // Creates a new file for writing: not found before, no link followed.
    virtual int Create(const QString& path) = 0;
    // Opens an existing file for writing, not following a link and not waiting (a pipe planted
    // under the name cannot hold the client up).
    virtual int Open(const QString& path) = 0;
    virtual ssize_t WriteAt(int descriptor, const char* data, size_t size, off_t offset) = 0;
    // The file's data reaches the disk.
    virtual int SyncData(int descriptor) = 0;
    virtual int Close(int descriptor) = 0;
};

// The calls on the real file system.
class DiskOutputSteps : public OutputSteps {
public:
    int Create(const QString& path) override;
    int Open(const QString& path) override;
    ssize_t WriteAt(int descriptor, const char* data, size_t size, off_t offset) override;
    int SyncData(int descriptor) override;
    int Close(int descriptor) override;
};
