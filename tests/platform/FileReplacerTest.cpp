#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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

// In the background each caller hears how its content fared, on the thread that gave it: a
// content skipped for a later one hears of the later one, which holds its change.
TEST_F(FileReplacerTest, EveryCallerInTheBackgroundHearsOfTheWriteThatHeldItsContent) {
    for (const int failAt : {-1, 0}) {
        SCOPED_TRACE(failAt);
        const auto steps = std::make_shared<LoggedReplaceSteps>(dir.path());
        steps->journal->Begin(failAt);
        FileReplacer replacer(PathOf("r.json"), WriteMode::Background, pools, steps);
        QStringList told;
        for (const QByteArray& content : {QByteArray("first"), QByteArray("second")}) {
            replacer.Replace(content, [&told](const QString& error) { told << error; });
        }
        EXPECT_TRUE(told.isEmpty()) << "told on the event loop, not at once";
        EXPECT_TRUE(QTest::qWaitFor([&told] { return told.size() == 2; }, 10000));
        const QString expected =
            failAt < 0 ? QString() : "cannot write " + PathOf("r.json") + ": Input/output error";
        // A failing step is the first write's; the second content may have been written on its
        // own after it, and then hears of its own write.
        EXPECT_EQ(told.first(), expected);
        EXPECT_EQ(told.last(), replacer.Error());
        if (failAt < 0) {
            EXPECT_EQ(told, QStringList({"", ""}));
            EXPECT_EQ(Read("r.json"), "second");
        }
    }
}

// A replacer that is gone tells nobody: its callers may be gone too.
TEST_F(FileReplacerTest, AReplacerThatIsGoneTellsNobody) {
    bool told = false;
    {
        FileReplacer replacer(PathOf("r.json"), WriteMode::Background, pools);
        replacer.Replace("content", [&told](const QString&) { told = true; });
    }
    QCoreApplication::processEvents();
    QTest::qWait(50);
    EXPECT_FALSE(told);
    EXPECT_EQ(Read("r.json"), "content") << "still written";
}

}  // namespace
