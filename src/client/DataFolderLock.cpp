/*
 * Takes the data folder's lock as the object is made and sorts a failure into two kinds: a holder
 * whose pid can be read, or an error text. Which one is set decides what HeldElsewhere and InUse
 * answer. A start that finds the folder taken then passes its links on through HandOverToHolder.
 */
#include "client/DataFolderLock.h"

#include <QDir>

#include "client/LinkHandoff.h"
#include "platform/LocalTrust.h"

DataFolderLock::DataFolderLock(const QString& dataFolder) : folder_(dataFolder) {
    if (folder_.isEmpty()) {
        return;
    }
    MakePrivateFolder(folder_);
    lock_ = std::make_unique<QLockFile>(LockPath(folder_));
    // Held for as long as the program runs: never stale by age, only when its holder is gone.
    lock_->setStaleLockTime(0);
    // Waits for nothing: a folder in use is reported at once.
    held_ = lock_->tryLock(0);
    if (held_) {
        return;
    }
    QString host;
    QString program;
    // The order matters: getLockInfo is asked only when the lock is taken by someone, not when it
    // could not be created.
    if (lock_->error() != QLockFile::LockFailedError ||
        !lock_->getLockInfo(&holder_, &host, &program)) {
        error_ = QStringLiteral("The data folder %1 cannot be locked").arg(folder_);
    }
}

DataFolderLock::~DataFolderLock() = default;

QString DataFolderLock::LockPath(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("lock"));
}

QString DataFolderLock::InUse() const {
    if (held_) {
        return {};
    }
    if (!error_.isEmpty()) {
        return error_;
    }
    return QStringLiteral("The data folder %1 is in use by another Gleaner (pid %2)")
        .arg(folder_)
        .arg(holder_);
}

int HandOverToHolder(const DataFolderLock& lock, const QStringList& links,
                     const std::function<void(const QString&)>& say) {
    if (LinkHandoff::Hand(lock.DataFolder(), links)) {
        return 0;
    }
    say(lock.InUse());
    return 2;
}
