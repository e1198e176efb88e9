#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/BackgroundPools.h"
#include "platform/FileReplacer.h"
#include "support/LoggedReplaceSteps.h"
#include "support/QtPrinters.h"

namespace {

class FileReplacerTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) { return dir.filePath(name); }
    QByteArray Read(const QString& name) {
        QFile file(PathOf(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    // What a reader finds: the file, or where it is missing the last good copy.
    QByteArray Found() {
        return QFile::exists(PathOf("r.json")) ? Read("r.json") : Read("r.json.bak");
    }
    void Replace(const QByteArray& content, const std::shared_ptr<LoggedReplaceSteps>& steps,
                 QString* error) {
        FileReplacer replacer(PathOf("r.json"), WriteMode::Inline, pools, steps);
        replacer.Replace(content);
        *error = replacer.Error();
    }

    QTemporaryDir dir;
    BackgroundPools pools;
};

// The new content reaches the disk before its name does, and the name before the call returns;
// the old content is kept as the last good copy.
TEST_F(FileReplacerTest, TheNewContentIsSyncedBeforeTheRenameAndTheFolderAfter) {
    QString error;
    Replace("old", std::make_shared<LoggedReplaceSteps>(dir.path()), &error);
    ASSERT_TRUE(error.isEmpty()) << error;

    const auto steps =
        std::make_shared<LoggedReplaceSteps>(QFileInfo(dir.path()).absoluteFilePath());
    Replace("new", steps, &error);
    EXPECT_TRUE(error.isEmpty()) << error;
    EXPECT_EQ(steps->journal->Log(),
              QStringList({"remove r.json.new", "create r.json.new", "write", "sync data", "close",
                           "exists r.json", "rename r.json to r.json.bak",
                           "rename r.json.new to r.json", "sync folder (its own)"}));
    EXPECT_EQ(Read("r.json"), "new");
    EXPECT_EQ(Read("r.json.bak"), "old");
}

// Whichever step fails, a reader finds the old content or the new one whole, never a part, and
// nothing is left beside them; the failure is said.
TEST_F(FileReplacerTest, AFailedStepLeavesTheOldContentOrTheNewWhole) {
    const int steps = 7;  // create, write, sync data, close, two renames, sync folder
    for (int failAt = 0; failAt < steps; ++failAt) {
        SCOPED_TRACE(failAt);
        QString error;
        Replace("old content", std::make_shared<LoggedReplaceSteps>(dir.path()), &error);
        ASSERT_TRUE(error.isEmpty()) << error;

        const auto failing = std::make_shared<LoggedReplaceSteps>(dir.path());
        failing->journal->Begin(failAt);
        Replace("new content", failing, &error);
        ASSERT_EQ(failing->journal->Failed().size(), 1);
        SCOPED_TRACE(failing->journal->Failed().front().toStdString());
        const bool renamed = failAt == steps - 1;
        EXPECT_EQ(error, (renamed ? "cannot flush " : "cannot write ") + PathOf("r.json") +
                             ": Input/output error")
            << "the system's reason is said";
        EXPECT_EQ(Found(), renamed ? "new content" : "old content");
        EXPECT_FALSE(QFile::exists(PathOf("r.json.new")));

        // The next replacement mends what the failed one left.
        Replace("mended", std::make_shared<LoggedReplaceSteps>(dir.path()), &error);
        EXPECT_TRUE(error.isEmpty()) << error;
        EXPECT_EQ(Read("r.json"), "mended");
    }
}

// Where the file is missing, the last good copy is the only whole content: it stays.
TEST_F(FileReplacerTest, AMissingFileLeavesTheLastGoodCopyInPlace) {
    QFile copy(PathOf("r.json.bak"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("last good");
    copy.close();
    QString error;
    Replace("new", std::make_shared<LoggedReplaceSteps>(dir.path()), &error);
    EXPECT_TRUE(error.isEmpty()) << error;
    EXPECT_EQ(Read("r.json"), "new");
    EXPECT_EQ(Read("r.json.bak"), "last good");
}

}  // namespace
