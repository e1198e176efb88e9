#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/BackgroundPools.h"
#include "support/QtPrinters.h"
#include "transfers/DownloadRecord.h"

namespace {

class DownloadRecordTest : public ::testing::Test {
protected:
    QString RecordPath() { return dir.filePath("downloads.json"); }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static DownloadEntry Entry(const QString& path, bool finished = false) {
        return {path, "XDCC|Bot", "x", 1024, finished};
    }
    QTemporaryDir dir;
    BackgroundPools pools;
};

// What cannot be read is never written over: it may be the only word on which files are ours.
TEST_F(DownloadRecordTest, ADamagedRecordIsKeptAsideAndANewOneBegun) {
    for (const QByteArray& damaged : {QByteArray("[{\"path\": \"/a\""), QByteArray("{}")}) {
        Write(RecordPath(), damaged);
        DownloadRecord record(dir.path(), WriteMode::Inline, pools);
        EXPECT_EQ(record.Error(),
                  RecordPath() + " was damaged; it is kept as " + RecordPath() + ".damaged");
        EXPECT_TRUE(record.Entries().empty());
        record.Began(Entry("/downloads/x"));
        EXPECT_EQ(Read(RecordPath() + ".damaged"), damaged);
        const DownloadRecord reread(dir.path(), WriteMode::Inline, pools);
        EXPECT_TRUE(reread.Error().isEmpty());
        ASSERT_EQ(reread.Entries().size(), 1u);
        EXPECT_EQ(reread.Entries()[0].LocalPath, "/downloads/x");
    }
}

TEST_F(DownloadRecordTest, ARecordTooLargeToBeOursIsLeftAlone) {
    const QByteArray large(5 * 1024 * 1024, ' ');
    Write(RecordPath(), large);
    DownloadRecord record(dir.path(), WriteMode::Inline, pools);
    EXPECT_EQ(record.Error(), "cannot read " + RecordPath());
    record.Began(Entry("/downloads/x"));
    EXPECT_EQ(Read(RecordPath()), large);
    EXPECT_NE(record.FindByPath("/downloads/x"), nullptr) << "kept in memory";
}

// When full, the oldest unfinished download goes before any finished one, and never the one
// just begun.
TEST_F(DownloadRecordTest, AFullRecordKeepsFinishedDownloadsAndTheNewest) {
    constexpr int kMost = 5;
    DownloadRecord record{QString(), WriteMode::Inline, pools, kMost};
    record.Began(Entry("/finished-first", true));
    record.Began(Entry("/unfinished-first"));
    for (int i = 2; i < kMost; ++i) {
        record.Began(Entry(QStringLiteral("/f%1").arg(i), true));
    }
    ASSERT_EQ(record.Entries().size(), size_t{kMost});

    record.Began(Entry("/newest"));
    EXPECT_EQ(record.FindByPath("/unfinished-first"), nullptr);
    EXPECT_NE(record.FindByPath("/finished-first"), nullptr);

    record.Finished("/newest");
    record.Began(Entry("/newer still"));
    EXPECT_NE(record.FindByPath("/newer still"), nullptr) << "all others finished";
    EXPECT_EQ(record.FindByPath("/finished-first"), nullptr) << "then the oldest goes";
    EXPECT_EQ(record.Entries().size(), size_t{kMost});
}

}  // namespace

// The record says which files are the user's downloads: others may not read it, even where a
// leftover of an interrupted write was open to them.
TEST_F(DownloadRecordTest, TheRecordIsWrittenForTheUserAlone) {
    Write(RecordPath() + ".new", "left over");
    ASSERT_TRUE(QFile::setPermissions(RecordPath() + ".new",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
    DownloadRecord record(dir.path(), WriteMode::Inline, pools);
    record.Began(Entry("/downloads/x"));
    ASSERT_TRUE(record.Error().isEmpty()) << record.Error();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(RecordPath()) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(RecordPath()) & QFileDevice::ReadOwner);
    EXPECT_FALSE(QFile::exists(RecordPath() + ".new"));
}
