/*
 * Exercises output files, their deletion and the queued writer on real files in a temporary
 * folder. The fixture owns that folder and the thread pools that background writers work on. In
 * the writer tests a FileWriter is given blocks and their offsets, and its callback gathers the
 * reports on the test's own thread. Those reports arrive as events, so a test either runs the
 * event loop until enough of them are in, or shuts the pools down and then handles the events
 * still pending.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/BackgroundPools.h"
#include "platform/FileWriter.h"
#include "platform/OutputFile.h"
#include "support/QtPrinters.h"

namespace {

class FileWriterTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) { return dir.filePath(name); }
    QByteArray Read(const QString& name) {
        QFile file(PathOf(name));
        // An unopenable file reads as "(missing)", so a comparison can tell it from an empty one,
        // which gives an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    // A failed ASSERT here leaves only this helper, not the test that called it. The bytes are on
    // file when it returns, because the QFile closes as it goes out of scope.
    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Waits for every write handed over.
    void DrainWrites() {
        // The pools finish first and the events are handled second: in the other order, a report
        // posted by a late write would still be waiting when this returns.
        ASSERT_TRUE(pools.Shutdown(10000));
        QCoreApplication::processEvents();
    }
    QTemporaryDir dir;
    // Declared after the folder and so destroyed before it: the pools are gone by the time the
    // folder is removed.
    BackgroundPools pools;
};

// A new file only, and a partial only when it is still what was asked to be resumed.
TEST_F(FileWriterTest, TheOutputFileOpensOnlyWhatItIsToldTo) {
    Write("old", "0123456789");
    ASSERT_TRUE(QFile::link(PathOf("old"), PathOf("link")));
    // A hard link, a second name for the same file, whereas QFile::link above makes a symbolic
    // one.
    ASSERT_EQ(::link(QFile::encodeName(PathOf("old")).constData(),
                     QFile::encodeName(PathOf("second")).constData()),
              0);
    Write("partial", "0123");
    ASSERT_EQ(::mkfifo(QFile::encodeName(PathOf("pipe")).constData(), 0600), 0);

    OutputFile file;
    EXPECT_EQ(file.CreateNew(PathOf("old")), OutputFile::Created::NameTaken);
    EXPECT_EQ(file.CreateNew(PathOf("link")), OutputFile::Created::NameTaken);
    EXPECT_EQ(file.CreateNew(PathOf("missing/x")), OutputFile::Created::Failed);
    EXPECT_EQ(file.CreateNew(PathOf("new")), OutputFile::Created::Yes);
    // Each row breaks one condition. "partial" holds 4 bytes but 3 are claimed, while "second" and
    // "link" come with the right length of 10, so only the way they are named can refuse them.
    const struct {
        QString name;
        qint64 length;
        QString refusal;
    } partials[] = {
        {"partial", 3, "its length has changed"},
        {"second", 10, "it has another name"},
        {"link", 10, "Too many levels of symbolic links"},
        {"pipe", 0, "No such device or address"},  // refused without waiting for a reader
        {"missing", 0, "No such file or directory"},
    };
    for (const auto& p : partials) {
        EXPECT_FALSE(file.OpenPartial(PathOf(p.name), p.length)) << p.name;
        EXPECT_EQ(file.ErrorString(), p.refusal) << p.name;
    }
    ASSERT_TRUE(file.OpenPartial(PathOf("partial"), 4));
    // Two bytes at offset 4 continue "0123" to "012345", hence the synced length of 6.
    EXPECT_TRUE(file.WriteAt("45", 2, 4));
    EXPECT_EQ(file.SyncedLength(), 6);
    file.Close();
    EXPECT_EQ(Read("partial"), "012345");
    EXPECT_EQ(Read("old"), "0123456789") << "untouched through its link and its second name";
}

TEST_F(FileWriterTest, ADeletionRemovesOnlyTheFileThatWasWritten) {
    OutputFile file;
    ASSERT_EQ(file.CreateNew(PathOf("mine")), OutputFile::Created::Yes);
    // Taken while the file is open. It has to stay with the file through the rename below, so that
    // "moved" matches it and the new "mine" does not.
    const FileIdentity written = file.Identity();
    file.Close();
    ASSERT_TRUE(QFile::rename(PathOf("mine"), PathOf("moved")));
    Write("mine", "the user's own");
    QString error;
    EXPECT_FALSE(RemoveSameFile(PathOf("mine"), written, &error));
    EXPECT_EQ(error, "another file has taken its name");
    EXPECT_EQ(Read("mine"), "the user's own");
    EXPECT_TRUE(RemoveSameFile(PathOf("moved"), written, &error));
    EXPECT_FALSE(QFile::exists(PathOf("moved")));
}

// In the background the blocks are written in order and reported in order, as events.
TEST_F(FileWriterTest, BlocksAreWrittenAndReportedInOrder) {
    auto file = std::make_shared<OutputFile>();
    ASSERT_EQ(file->CreateNew(PathOf("f")), OutputFile::Created::Yes);
    std::vector<WriteReport> reports;
    FileWriter writer(file, WriteMode::Background, pools,
                      [&reports](WriteReport report) { reports.push_back(report); });
    // The offsets add up the lengths before them: blocks of 4, 4 and 2 bytes start at 0, 4 and 8,
    // and the reports must say written to 4, 8 and 10.
    for (const auto& [block, offset] : {std::pair{QByteArray("abcd"), 0}, {"efgh", 4}, {"ij", 8}}) {
        EXPECT_FALSE(writer.Write(block, offset).has_value()) << "reported later";
    }
    // Still 3 however fast the pool is, since the event loop has not run since the writes and no
    // report has been delivered.
    EXPECT_EQ(writer.InFlight(), 3) << "blocks";
    EXPECT_FALSE(writer.Flush().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 4; }, 10000));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reports[i].WrittenTo, std::vector<qint64>({4, 8, 10})[i]);
        EXPECT_TRUE(reports[i].Failure.isEmpty());
        EXPECT_TRUE(reports[i].Spent.isEmpty());
        // At least 2 because the smallest block, "ij", has two bytes: the buffer comes back
        // emptied but with its memory kept.
        EXPECT_GE(reports[i].Spent.capacity(), 2) << "the block comes back for the next";
    }
    EXPECT_TRUE(reports[3].Flushed);
    EXPECT_EQ(reports[3].Length, 10);
    EXPECT_EQ(writer.InFlight(), 0);
    EXPECT_FALSE(file->IsOpen()) << "closed after the flush";
    EXPECT_EQ(Read("f"), "abcdefghij");
}

TEST_F(FileWriterTest, AFailureIsReportedOnceAndNothingFollowsIt) {
    for (const WriteMode mode : {WriteMode::Inline, WriteMode::Background}) {
        auto file = std::make_shared<OutputFile>();  // never opened
        std::vector<WriteReport> reports;
        FileWriter writer(file, mode, pools,
                          [&reports](WriteReport report) { reports.push_back(report); });
        const std::optional<WriteReport> first = writer.Write("abc", 0);
        writer.Write("def", 3);
        // Inline, the report is what Write returns, so it is added by hand; in the background it
        // comes through the callback.
        if (mode == WriteMode::Inline) {
            ASSERT_TRUE(first.has_value());
            reports.push_back(*first);
        }
        DrainWrites();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].Failure, "the file is not open");
    }
}

// A writer that is let go hears nothing more, and what it was given is still written.
TEST_F(FileWriterTest, AWriterLetGoTellsNobody) {
    auto file = std::make_shared<OutputFile>();
    ASSERT_EQ(file->CreateNew(PathOf("g")), OutputFile::Created::Yes);
    int heard = 0;
    {
        // The test gives up its own reference to the file, so only the writer's side can keep it
        // open for the blocks still queued when the writer goes.
        FileWriter writer(std::move(file), WriteMode::Background, pools,
                          [&heard](WriteReport) { ++heard; });
        writer.Write(QByteArray(1 << 20, 'x'), 0);
        writer.Write("tail", 1 << 20);
    }
    // This also handles pending events, so a report posted before the writer went would be counted
    // here if it were still delivered.
    DrainWrites();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(Read("g").size(), (1 << 20) + 4);
}

}  // namespace
