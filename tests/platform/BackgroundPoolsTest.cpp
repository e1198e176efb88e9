// Work beside the event loop: a block write never waits behind the checks, a check can be
// cancelled between its pieces, and the pools' owner goes away promptly, every write handed over
// done first.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/BackgroundPools.h"
#include "platform/FileChecksums.h"
#include "platform/FileWriter.h"
#include "platform/OutputFile.h"
#include "support/LargeFiles.h"
#include "support/QtPrinters.h"

namespace {

constexpr qsizetype kBlockBytes = 1 << 20;

// Holds the jobs that pass it until the test opens it, or ends: a failed assertion must not
// leave a pool waiting for it forever. The jobs share it, as they may wake after it is gone.
class Gate {
public:
    ~Gate() { Open(); }
    std::function<void()> Job() {
        return [semaphore = semaphore_] { semaphore->acquire(); };
    }
    void Open() { semaphore_->release(kMostHeld); }

private:
    static constexpr int kMostHeld = 64;
    const std::shared_ptr<QSemaphore> semaphore_ = std::make_shared<QSemaphore>();
};

class BackgroundPoolsTest : public ::testing::Test {
protected:
    QString LargeFile(const QString& name) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(MakeSparseFile(path)) << path;
        return path;
    }
    // A check on the pools whose outcome is kept.
    std::unique_ptr<FileChecksumJob> Check(const QString& path) {
        auto job = std::make_unique<FileChecksumJob>(path, true, true, *pools);
        QObject::connect(job.get(), &FileChecksumJob::Finished, job.get(),
                         [this, path](const FileChecksums& sums) { checked[path] = sums; });
        job->Start();
        return job;
    }
    // A writer of a new file in the background, whose reports are kept.
    void MakeWriter(const QString& name) {
        file = std::make_shared<OutputFile>();
        ASSERT_EQ(file->CreateNew(dir.filePath(name)), OutputFile::Created::Yes);
        writer =
            std::make_unique<FileWriter>(file, WriteMode::Background, *pools,
                                         [this](WriteReport done) { reports.push_back(done); });
    }
    qint64 SizeOf(const QString& name) { return QFileInfo(dir.filePath(name)).size(); }

    QTemporaryDir dir;
    std::optional<BackgroundPools> pools{std::in_place};
    std::map<QString, FileChecksums> checked;
    std::shared_ptr<OutputFile> file;
    std::unique_ptr<FileWriter> writer;
    std::vector<WriteReport> reports;
};

// Every checks thread held by a job that waits for the test: a write shares none of them.
TEST_F(BackgroundPoolsTest, ABlockWriteIsReportedWhileChecksFillTheirPool) {
    Gate gate;
    for (int i = 0; i < pools->CheckThreads(); ++i) {
        pools->StartCheck(gate.Job());
    }
    const QString small = dir.filePath("small");
    {
        QFile smallFile(small);
        ASSERT_TRUE(smallFile.open(QIODevice::WriteOnly) && smallFile.write("123456789") == 9);
    }
    const std::unique_ptr<FileChecksumJob> waiting = Check(small);
    MakeWriter("written");
    writer->Write(QByteArray(kBlockBytes, 'x'), 0);
    writer->Flush();

    ASSERT_TRUE(QTest::qWaitFor([this] { return reports.size() == 2; }, kPromptMs));
    EXPECT_EQ(reports[0].WrittenTo, kBlockBytes);
    EXPECT_TRUE(reports[1].Flushed);
    EXPECT_EQ(reports[1].Length, kBlockBytes);
    EXPECT_TRUE(checked.empty()) << "the checks still wait";

    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !checked.empty(); }, kPromptMs));
    EXPECT_EQ(checked[small].Md5, "25f9e794323b453885f5181f1b624d0b") << "checked once free";
    EXPECT_EQ(checked[small].Crc32, "cbf43926");
}

// The probe: two large files hashed, more than the checks pool holds, and a block written.
TEST_F(BackgroundPoolsTest, ABlockWriteIsReportedLongBeforeTwoLargeChecksEnd) {
    const std::unique_ptr<FileChecksumJob> first = Check(LargeFile("first"));
    const std::unique_ptr<FileChecksumJob> second = Check(LargeFile("second"));
    // The hashing under way.
    QTest::qWait(100);
    MakeWriter("written");
    QElapsedTimer reported;
    reported.start();
    writer->Write(QByteArray(kBlockBytes, 'x'), 0);

    ASSERT_TRUE(QTest::qWaitFor([this] { return !reports.empty(); }, kPromptMs));
    EXPECT_EQ(reports[0].WrittenTo, kBlockBytes);
    EXPECT_TRUE(checked.empty()) << "reported while both checks still run";
    std::printf("A 1 MiB block write was reported within %lld ms\n",
                static_cast<long long>(reported.elapsed()));
}

// A check cancelled, or let go, stops at its next piece: it reports nothing, and the check
// waiting behind it for a thread runs at once.
TEST_F(BackgroundPoolsTest, ACancelledCheckReportsNothingAndGivesItsThreadUp) {
    // Every thread but one held, so that the check behind waits for the one that is cancelled.
    Gate gate;
    for (int i = 1; i < pools->CheckThreads(); ++i) {
        pools->StartCheck(gate.Job());
    }
    for (const bool destroyed : {false, true}) {
        checked.clear();
        const QString large = LargeFile("large");
        std::unique_ptr<FileChecksumJob> running = Check(large);
        const QString small = dir.filePath("small");
        {
            QFile smallFile(small);
            ASSERT_TRUE(smallFile.open(QIODevice::WriteOnly) && smallFile.write("abc") == 3);
        }
        const std::unique_ptr<FileChecksumJob> behind = Check(small);
        if (destroyed) {
            running.reset();
        } else {
            running->Cancel();
        }

        ASSERT_TRUE(QTest::qWaitFor([&] { return checked.count(small) == 1; }, kPromptMs))
            << (destroyed ? "destroyed" : "cancelled");
        EXPECT_EQ(checked[small].Md5, "900150983cd24fb0d6963f7d28e17f72");
        QCoreApplication::processEvents();
        EXPECT_EQ(checked.count(large), 0u) << (destroyed ? "destroyed" : "cancelled");
    }
}

// The owner goes away while a large file is hashed and blocks wait to be written: the check is
// cancelled, and every block handed over is still written, the file closed after it.
TEST_F(BackgroundPoolsTest, TheOwnerGoesAwayPromptlyWhileACheckRuns) {
    const std::unique_ptr<FileChecksumJob> running = Check(LargeFile("large"));
    MakeWriter("written");
    writer->Write(QByteArray(kBlockBytes, 'x'), 0);
    writer->Write("tail", kBlockBytes);
    writer->Flush();
    // The hashing under way.
    QTest::qWait(100);

    QElapsedTimer gone;
    gone.start();
    pools.reset();
    const qint64 goneMs = gone.elapsed();
    EXPECT_LT(goneMs, kPromptMs) << "the check stopped at its next piece";
    std::printf("The pools went away %lld ms after they were told to\n",
                static_cast<long long>(goneMs));
    EXPECT_EQ(SizeOf("written"), kBlockBytes + 4);
    EXPECT_FALSE(file->IsOpen());
    QCoreApplication::processEvents();
    EXPECT_TRUE(checked.empty()) << "a cancelled check reports nothing";
    ASSERT_EQ(reports.size(), 3u) << "the writer still hears of its writes";
    EXPECT_TRUE(reports[2].Flushed);
}

// A write held up past the deadline is said to be, and is still done.
TEST_F(BackgroundPoolsTest, AShutdownSaysWhenTheDeadlinePassedAndStillWrites) {
    Gate gate;
    pools->StartWrite(gate.Job());
    MakeWriter("written");
    writer->Write("abc", 0);
    EXPECT_FALSE(pools->Shutdown(50)) << "a write is still held up";
    gate.Open();
    EXPECT_TRUE(pools->Shutdown(kPromptMs));
    EXPECT_EQ(SizeOf("written"), 3);
}

}  // namespace
