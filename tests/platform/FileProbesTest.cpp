/*
 * Runs FileExists, ReadFileAttributes and MakeWritableFolder against real entries in a temporary
 * directory. Each test first builds files and folders there, then walks a table that pairs a path
 * with the expected answer. The two probes answer with plain values for missing and empty paths.
 * MakeWritableFolder answers with an empty string for success, or else with a text that says what
 * stands in the way.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/FileProbes.h"

TEST(FileProbes, AnswerFalseAnd999InsteadOfFailing) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("profile.ini"));
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    // A folder with a file's name tells the probes apart: FileExists says no to it, while
    // ReadFileAttributes still finds something there.
    QDir(dir.path()).mkdir(QStringLiteral("folder.ini"));

    struct Case {
        QString path;
        bool exists;
        bool hasAttributes;
    };
    const Case cases[] = {
        {file, true, true},
        {dir.filePath(QStringLiteral("folder.ini")), false, true},
        {dir.filePath(QStringLiteral("missing.ini")), false, false},
        {QString(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.exists) << c.path.toStdString();
        EXPECT_EQ(ReadFileAttributes(c.path) != kNoFileAttributes, c.hasAttributes)
            << c.path.toStdString();
    }
}

// The download folder is made when missing; when it cannot be used, the reason names the folder
// in the way.
TEST(FileProbes, AFolderIsMadeWhenMissingOrTheReasonGiven) {
    QTemporaryDir dir;
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QDir(dir.path()).mkdir("locked");
    // Without the write bit the folder can be entered and listed, but nothing can be created in
    // it.
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    const bool root = ::geteuid() == 0;  // for whom no folder is locked

    const struct {
        QString folder;
        QString reason;
    } cases[] = {
        {dir.path(), ""},
        {dir.filePath("new/and/deeper/"), ""},
        {dir.filePath("file"), dir.filePath("file") + ": Not a directory"},
        {dir.filePath("file/sub"), dir.filePath("file/sub") + ": Not a directory"},
        {dir.filePath("locked"), root ? "" : dir.filePath("locked") + ": Permission denied"},
        {dir.filePath("locked/sub"),
         root ? "" : dir.filePath("locked/sub") + ": Permission denied"},
        {"", "no download folder is set"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeWritableFolder(c.folder), c.reason) << c.folder.toStdString();
        EXPECT_EQ(QFileInfo(c.folder).isDir(), c.reason.isEmpty() && !c.folder.isEmpty())
            << c.folder.toStdString();
    }
    // The owner gets the write bit back before QTemporaryDir removes the tree, because entries
    // inside an unwritable folder cannot be deleted.
    QFile::setPermissions(dir.filePath("locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
