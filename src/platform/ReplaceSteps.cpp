/*
 * Carries out the single steps of replacing a file's content on the real file system, reducing
 * each system call's result to a descriptor, a bool or nothing. It keeps no state, so the order of
 * steps and the closing of a descriptor from Create rest with the caller.
 */
#include "platform/ReplaceSteps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

}  // namespace

int DiskReplaceSteps::Create(const QString& path) {
    return ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  S_IRUSR | S_IWUSR);
}

// Repeats until everything is written, since one write may take only part; a signal's interruption
// is retried. After false, part of the content may already be in the file.
bool DiskReplaceSteps::WriteAll(int descriptor, const QByteArray& content) {
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t written = ::write(descriptor, content.constData() + done,
                                        static_cast<size_t>(content.size() - done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += written;
    }
    return true;
}

bool DiskReplaceSteps::SyncData(int descriptor) {
    return ::fdatasync(descriptor) == 0;
}

bool DiskReplaceSteps::Close(int descriptor) {
    return ::close(descriptor) == 0;
}

// lstat does not follow links, so a link whose target is missing still counts as existing.
bool DiskReplaceSteps::Exists(const QString& path) {
    struct stat facts {};
    return ::lstat(Native(path).constData(), &facts) == 0;
}

bool DiskReplaceSteps::Rename(const QString& from, const QString& to) {
    return std::rename(Native(from).constData(), Native(to).constData()) == 0;
}

bool DiskReplaceSteps::SyncFolder(const QString& folder) {
    // A folder can be opened only for reading, which is enough to get a descriptor for fsync.
    const int descriptor = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

void DiskReplaceSteps::Remove(const QString& path) {
    ::unlink(Native(path).constData());
}
