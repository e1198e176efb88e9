/*
 * Writes a downloaded file through one descriptor and tells files apart by device and inode.
 * CreateNew and OpenPartial first close the file held before, open the new one through the steps
 * object and hand its descriptor to Adopt; WriteAt, SyncedLength and Close then work on it. A
 * failure leaves its text in error_, which a later success does not clear. The functions on paths
 * use lstat, so a link is judged as itself, and RemoveSameFile compares what is there now with an
 * identity taken earlier.
 */
#include "platform/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace {

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

FileIdentity IdentityOfStat(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

}  // namespace

OutputFile::OutputFile(std::shared_ptr<OutputSteps> steps)
    : steps_(steps ? std::move(steps) : std::make_shared<DiskOutputSteps>()) {}

OutputFile::~OutputFile() {
    Close();
}

bool OutputFile::Fail(int error) {
    error_ = ErrorText(error);
    return false;
}

// Takes ownership of fd: on failure it is closed here, so callers must not close it again. errno
// is saved first because the close may overwrite it.
bool OutputFile::Adopt(int fd, const QString& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        steps_->Close(fd);
        return Fail(error);
    }
    fd_ = fd;
    path_ = path;
    identity_ = IdentityOfStat(info);
    return true;
}

OutputFile::Created OutputFile::CreateNew(const QString& path) {
    Close();
    const int fd = steps_->Create(path);
    if (fd < 0) {
        const int error = errno;
        Fail(error);
        return error == EEXIST ? Created::NameTaken : Created::Failed;
    }
    return Adopt(fd, path) ? Created::Yes : Created::Failed;
}

bool OutputFile::OpenPartial(const QString& path, qint64 expectedLength) {
    Close();
    const int fd = steps_->Open(path);
    if (fd < 0) {
        return Fail(errno);
    }
    struct stat info {};
    const bool read = ::fstat(fd, &info) == 0;
    const int error = errno;
    // These checks ask the open descriptor, not the path, so they hold for the very file that will
    // be written. A second hard link is refused because writing would change the file under its
    // other name too.
    if (!read || !S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_size != expectedLength) {
        steps_->Close(fd);
        if (!read) {
            return Fail(error);
        }
        error_ = !S_ISREG(info.st_mode) ? QStringLiteral("it is not a regular file")
                 : info.st_nlink != 1   ? QStringLiteral("it has another name")
                                        : QStringLiteral("its length has changed");
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return Adopt(fd, path);
}

bool OutputFile::WriteAt(const char* data, qint64 size, qint64 offset) {
    if (fd_ < 0) {
        error_ = QStringLiteral("the file is not open");
        return false;
    }
    // One call may store only part: if 400 of 1000 bytes at offset 5000 are written, the next pass
    // asks for 600 at 5400. A size of 0 succeeds without a call.
    while (size > 0) {
        const ssize_t written = steps_->WriteAt(fd_, data, static_cast<size_t>(size), offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that takes nothing has met the end of the space it may use.
            return Fail(written < 0 ? errno : ENOSPC);
        }
        data += written;
        size -= written;
        offset += written;
    }
    return true;
}

qint64 OutputFile::SyncedLength() {
    if (fd_ < 0) {
        error_ = QStringLiteral("the file is not open");
        return -1;
    }
    if (steps_->SyncData(fd_) != 0) {
        Fail(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        Fail(errno);
        return -1;
    }
    return info.st_size;
}

bool OutputFile::Close() {
    if (fd_ < 0) {
        return true;
    }
    const bool closed = steps_->Close(fd_) == 0;
    // Cleared even when the close failed, so that a second Close or the destructor cannot close a
    // number since given to another file. path_ and identity_ stay readable.
    fd_ = -1;
    return closed || Fail(errno);
}

FileFacts FactsOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    return {true, S_ISREG(info.st_mode), S_ISLNK(info.st_mode), static_cast<qint64>(info.st_nlink),
            static_cast<qint64>(info.st_size)};
}

FileIdentity IdentityOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    return IdentityOfStat(info);
}

bool RemoveSameFile(const QString& path, const FileIdentity& identity, QString* error) {
    struct stat info {};
    if (!identity.Known || ::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        *error = QStringLiteral("the file is gone");
        return false;
    }
    if (!S_ISREG(info.st_mode) || IdentityOfStat(info) != identity) {
        *error = QStringLiteral("another file has taken its name");
        return false;
    }
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        *error = ErrorText(errno);
        return false;
    }
    return true;
}
