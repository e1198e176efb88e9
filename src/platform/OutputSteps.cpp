/*
 * Passes each step straight to one system call, leaving retries, short writes and errno to the
 * caller.
 */
#include "platform/OutputSteps.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

int DiskOutputSteps::Create(const QString& path) {
    return ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int DiskOutputSteps::Open(const QString& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe; without O_CREAT a missing file fails, and
    // without O_TRUNC existing content stays.
    return ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

ssize_t DiskOutputSteps::WriteAt(int descriptor, const char* data, size_t size, off_t offset) {
    return ::pwrite(descriptor, data, size, offset);
}

int DiskOutputSteps::SyncData(int descriptor) {
    return ::fdatasync(descriptor);
}

int DiskOutputSteps::Close(int descriptor) {
    return ::close(descriptor);
}
