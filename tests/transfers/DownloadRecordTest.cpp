#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/BackgroundPools.h"
#include "support/LoggedReplaceSteps.h"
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

// A record is read whole whatever its size, and where it is damaged or missing the last good copy
// stands in: either way the user's finished file is still known as finished.
TEST_F(DownloadRecordTest, TheUsersFinishedFileStaysKnownWhateverBefellTheRecord) {
    const QByteArray good = R"([{"path": "/downloads/finished", "bot": "XDCC|Bot", "name": "f",)"
                            R"( "size": "1024", "finished": true}])";
    // Over 4 MiB: many entries of other bots before the finished file's.
    QByteArray large = "[";
    for (int i = 0; i < 30000; ++i) {
        large += QStringLiteral(R"({"path": "/downloads/long-name-%1", "bot": "Bot%1", "name": )"
                                R"("f", "size": "100", "finished": false},)")
                     .arg(i, 60, 10, QLatin1Char('0'))
                     .toUtf8();
    }
    large += good.mid(1);
    ASSERT_GT(large.size(), 4 * 1024 * 1024);
    const QByteArray missing = "(missing)";
    const QString path = RecordPath();
    const QString kept = " was damaged; it is kept as " + path + ".damaged";
    const QString used = "; the last good copy " + path + ".bak is used";
    struct Case {
        const char* what;
        QByteArray record;
        QByteArray lastGood;
        QString error;
        bool known;
    };
    const Case cases[] = {
        {"read whole past 4 MiB", large, missing, "", true},
        {"large and damaged", QByteArray(5 * 1024 * 1024, ' '), good, path + kept + used, true},
        {"cut in half", good.left(good.size() / 2), good, path + kept + used, true},
        {"not a list", "{}", good, path + kept + used, true},
        {"missing", missing, good, path + " was missing" + used, true},
        {"damaged and its copy too", "[{", "[",
         path + kept + "; " + path + ".bak cannot be read either", false},
        {"damaged without a copy", "[{", missing, path + kept, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        QFile::remove(path + ".bak");
        if (c.record != missing) {
            Write(path, c.record);
        }
        if (c.lastGood != missing) {
            Write(path + ".bak", c.lastGood);
        }
        {
            DownloadRecord record(dir.path(), WriteMode::Inline, pools);
            EXPECT_EQ(record.Error(), c.error);
            const DownloadEntry* finished = record.FindByPath("/downloads/finished");
            EXPECT_EQ(finished != nullptr && finished->Finished, c.known);
            record.Began(Entry("/downloads/x"));
            EXPECT_EQ(record.Error(), c.error) << "written without a new error";
        }
        const DownloadRecord reread(dir.path(), WriteMode::Inline, pools);
        EXPECT_TRUE(reread.Error().isEmpty()) << reread.Error();
        EXPECT_EQ(reread.FindByPath("/downloads/finished") != nullptr, c.known) << "saved";
        EXPECT_NE(reread.FindByPath("/downloads/x"), nullptr);
    }
}

// Whichever step of writing the record fails, the record read afterwards is what it was before or
// the change, whole: the finished file stays known.
TEST_F(DownloadRecordTest, AFailedWriteLeavesTheRecordWhole) {
    const int steps = 7;  // create, write, sync data, close, two renames, sync folder
    for (int failAt = 0; failAt < steps; ++failAt) {
        SCOPED_TRACE(failAt);
        QFile::remove(RecordPath());
        QFile::remove(RecordPath() + ".bak");
        DownloadRecord(dir.path(), WriteMode::Inline, pools)
            .Began(Entry("/downloads/finished", true));
        const auto failing = std::make_shared<LoggedReplaceSteps>(dir.path());
        failing->journal->Begin(failAt);
        {
            DownloadRecord record(dir.path(), WriteMode::Inline, pools, DownloadRecord::kMostPerBot,
                                  failing);
            record.Began(Entry("/downloads/new"));
            EXPECT_FALSE(record.Error().isEmpty());
        }
        const DownloadRecord reread(dir.path(), WriteMode::Inline, pools);
        const DownloadEntry* finished = reread.FindByPath("/downloads/finished");
        ASSERT_NE(finished, nullptr) << reread.Error().toStdString();
        EXPECT_TRUE(finished->Finished);
        EXPECT_EQ(reread.FindByPath("/downloads/new") != nullptr, failAt == steps - 1);
    }
}

// Each bot keeps a bounded number of entries: its oldest finished downloads go first (a finished
// file the record forgot is still never written to), a partial only when it has nothing else,
// and that is said; the one just begun always stays, and other bots lose nothing.
TEST_F(DownloadRecordTest, AFullBotDropsItsOldestFinishedDownloadsFirst) {
    constexpr int kMost = 5;
    DownloadRecord record{QString(), WriteMode::Inline, pools, kMost};
    record.Began({"/other bot", "Other", "x", 1024, true});
    record.Began(Entry("/finished-first", true));
    record.Began(Entry("/unfinished-first"));
    for (int i = 2; i < kMost; ++i) {
        record.Began(Entry(QStringLiteral("/f%1").arg(i), true));
    }
    ASSERT_EQ(record.Entries().size(), size_t{kMost + 1});

    record.Began(Entry("/newest"));
    EXPECT_EQ(record.FindByPath("/finished-first"), nullptr);
    EXPECT_NE(record.FindByPath("/unfinished-first"), nullptr);
    EXPECT_NE(record.FindByPath("/other bot"), nullptr);
    EXPECT_TRUE(record.Error().isEmpty()) << record.Error();

    record.Finished("/newest");
    record.Began({"/newer still", "xdcc|bot", "x", 1024, false});
    EXPECT_NE(record.FindByPath("/newer still"), nullptr);
    EXPECT_EQ(record.FindByPath("/f2"), nullptr) << "the bot's name in any case";
    EXPECT_EQ(record.Entries().size(), size_t{kMost + 1});

    for (int i = 0; i < kMost; ++i) {
        record.Began(Entry(QStringLiteral("/u%1").arg(i)));
    }
    EXPECT_EQ(record.FindByPath("/unfinished-first"), nullptr) << "then the oldest partial";
    EXPECT_EQ(record.Error(),
              "more than 5 downloads from XDCC|Bot; the partial /unfinished-first "
              "will not be resumed; more than 5 downloads from XDCC|Bot; the "
              "partial /newer still will not be resumed");
    EXPECT_NE(record.FindByPath("/other bot"), nullptr);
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
