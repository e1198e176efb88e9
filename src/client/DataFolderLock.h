#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// One program at a time keeps a data folder: the one holding its lock file ("lock"), so that two
// programs never write over each other's record of downloads. Taken at once when made and kept
// until gone; a lock left by a program that died is taken over. Without a data folder there is
// nothing to hold, and it counts as held.
class DataFolderLock {
public:
    explicit DataFolderLock(const QString& dataFolder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    static QString LockPath(const QString& dataFolder);

    const QString& DataFolder() const { return folder_; }
    bool Held() const { return held_; }
    // Another program holds it. (Not held for another reason, such as a folder this user may not
    // write, the program runs on without writing the record.)
    bool HeldElsewhere() const { return !held_ && error_.isEmpty(); }
    // Why it is not held, for the user to read; empty when it is.
    QString InUse() const;

private:
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    bool held_ = true;
    qint64 holder_ = 0;
    QString error_;
};

// A start on a data folder that another program holds: its links go to that program (none: that
// program's window comes forward). 0 when it took them; else the reason is said and 2.
int HandOverToHolder(const DataFolderLock& lock, const QStringList& links,
                     const std::function<void(const QString&)>& say);
