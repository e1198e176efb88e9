/*
 * Tests how MakeUniqueFileName avoids names already taken in a folder: a free name comes back
 * unchanged, otherwise a numbered prefix counts up from 1.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/UniqueFileName.h"
#include "support/QtPrinters.h"

namespace {

TEST(UniqueFileName, CountsDuplicatesWithoutRegardToCase) {
    QTemporaryDir dir;
    // Ends in a slash here, while the next test passes the folder without one; both must work.
    const QString folder = dir.path() + "/";
    const auto touch = [&dir](const QString& name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(MakeUniqueFileName(folder, "file.zip"), "file.zip");
    touch("FILE.ZIP");
    EXPECT_EQ(MakeUniqueFileName(folder, "file.zip"), "duplicate_1_of_file.zip");
    touch("duplicate_1_of_file.zip");
    EXPECT_EQ(MakeUniqueFileName(folder, "file.zip"), "duplicate_2_of_file.zip");
}

TEST(UniqueFileName, FoldersAndDanglingLinksTakeTheirNamesToo) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.txt"));
    // The link's target does not exist, so a check that follows links would take this name for
    // free.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("duplicate_1_of_taken.txt")));
    EXPECT_EQ(MakeUniqueFileName(dir.path(), "taken.txt"), "duplicate_2_of_taken.txt");
}

}  // namespace
