/*
 * Creates and checks folders meant for this user alone, and tells whether a local socket's peer
 * runs as the same effective user.
 */
#include "platform/LocalTrust.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

bool MakePrivateFolder(const QString& folder) {
    // Without a final slash, path() gives the real parent: "/a/b" gives "/a", where "/a/b/" would
    // give "/a/b".
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    const QString parent = QFileInfo(clean).path();
    if (!QDir().mkpath(parent)) {
        return false;
    }
    // The mode is set at creation, leaving no moment with wider access. EEXIST also covers a plain
    // file, hence the isDir check.
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return QFileInfo(clean).isDir();
}

bool IsPrivateFolder(const QString& folder) {
    struct stat status {};
    // lstat looks at a link itself, so a link to a folder fails S_ISDIR.
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0) {
        return false;
    }
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

std::optional<uid_t> PeerUidOf(qintptr descriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (descriptor < 0 || ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED,
                                       &credentials, &length) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

bool PeerIsThisUser(qintptr descriptor, const PeerUidSource& source) {
    const std::optional<uid_t> uid = source(descriptor);
    // An unknown peer counts as another user.
    return uid && *uid == ::geteuid();
}
