// A received file is called done only when it is whole and, where the bot or the name gives a
// sum, when it matches that sum.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/FileChecksums.h"
#include "queues/QueueColumns.h"
#include "queues/QueueTable.h"
#include "session/GridColumns.h"
#include "transfers/TransferChecks.h"
#include "transfers/TransferEndings.h"
#include "transfers/TransferFixture.h"

namespace {

TEST(Checksums, TheBotsNoticesAndTheNamesTagsAreRead) {
    const std::vector<std::pair<QString, std::optional<QString>>> notices = {
        {"** Transfer Completed (1 KB, 0.001 sec, 1000.0 KB/sec, md5sum: "
         "cec3ef5b158d62854c3fe17b0b9364c5)",
         "cec3ef5b158d62854c3fe17b0b9364c5"},
        {"** Transfer Completed (20480 kB, 1 min 3.100 sec, 325.0 kB/sec, md5sum: "
         "CEC3EF5B158D62854C3FE17B0B9364C5)",
         "cec3ef5b158d62854c3fe17b0b9364c5"},
        {"** Transfer Completed (1 kB, 0.001 sec, 1000.0 kB/sec)", std::nullopt},
        {"*** Transfer Completed", std::nullopt},
        {"** Transfer Completed (md5sum: cec3ef5b158d62854c3fe17b0b9364c)", std::nullopt},
        {"md5sum: cec3ef5b158d62854c3fe17b0b9364c5", std::nullopt},
    };
    for (const auto& [notice, md5] : notices) {
        EXPECT_EQ(CompletionMd5(notice), md5) << notice;
    }
    const std::vector<std::pair<QString, std::optional<qint64>>> sizes = {
        {"** Transfer Completed (0 KB, 0.001 sec, 902.3 KB/sec, md5sum: x)", 0},
        {"** Transfer Completed (20480 kB, 1 min 3.100 sec, 325.0 kB/sec)", 20480},
        {"** Transfer Completed (1.2 MB, 0.001 sec, 1000.0 kB/sec)", std::nullopt},
        {"*** Transfer Completed", std::nullopt},
    };
    for (const auto& [notice, kib] : sizes) {
        EXPECT_EQ(CompletionKib(notice), kib) << notice;
    }
    const std::vector<std::pair<QString, std::optional<QString>>> names = {
        {"[Group] Show - 01 [1A2B3C4D].mkv", "1a2b3c4d"},
        {"Show [00000000] [DEADBEEF].mkv", "deadbeef"},
        {"Show [1A2B3C4].mkv", std::nullopt},
        {"Show (1A2B3C4D).mkv", std::nullopt},
        {"Show [1A2B3C4G].mkv", std::nullopt},
    };
    for (const auto& [name, crc] : names) {
        EXPECT_EQ(NameCrc32(name), crc) << name;
    }
    EXPECT_EQ(Crc32Update(0, "123456789", 9), 0xCBF43926u) << "the standard check value";
    QTemporaryDir dir;
    QFile file(dir.filePath("f"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("123456789") == 9);
    file.close();
    const FileChecksums sums = FileChecksumJob::Compute(dir.filePath("f"), true, true);
    EXPECT_EQ(sums.Md5, "25f9e794323b453885f5181f1b624d0b");
    EXPECT_EQ(sums.Crc32, "cbf43926");
    EXPECT_FALSE(FileChecksumJob::Compute(dir.filePath("missing"), true, false).Error.isEmpty());
    EXPECT_EQ(Crc32Update(Crc32Update(0, "1234", 4), "56789", 5), 0xCBF43926u) << "continued";
}

QString Md5Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString Crc32Of(const QByteArray& bytes) {
    // Padded with zeros to eight digits; a sum that begins with 0 would otherwise be too short for
    // a name tag or for the text in the log.
    return QStringLiteral("%1").arg(Crc32Update(0, bytes.constData(), bytes.size()), 8, 16,
                                    QLatin1Char('0'));
}

// Pack 1 (file.bin, 1024 bytes) on its way: the bot has said it sends it.
class TransferChecking : public TransferFixture {
protected:
    TransferChecking() { FromBot("** Sending you pack #1 (\"one.bin\"), which is 1KB"); }
    void Receive(const QString& name, const QByteArray& bytes) {
        RequestIfNoneUnderWay();
        Offer(name, bytes.size());
        DataSocket().Open();
        DataSocket().Receive(bytes);
        ASSERT_EQ(Slot().Phase(), TransferPhase::Complete);
    }
    void Completed(const QString& md5, int kib = 1) {
        FromBot("** Transfer Completed (" + QString::number(kib) +
                " kB, 0.001 sec, 1000.0 kB/sec, md5sum: " + md5 + ")");
    }
    // Waits for the hashing beside the event loop.
    void RunChecks() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return client->checks.Jobs().empty(); }, 10000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool Logged(const QString& start) {
        for (const QString& line : client.LogMessages()) {
            if (line.startsWith(start)) {
                return true;
            }
        }
        return false;
    }
    QString Status() { return QueueRow(Pack(1).QueueRow)[3]; }
    QColor StatusColour() {
        return client->view.msgQueues.CellForeColor(Pack(1).QueueRow, QueueColumn::Status);
    }
    const QByteArray data = Pattern(1024);
};

TEST_F(TransferChecking, TheBotsSumInTheLastSecondsIsCheckedBeforeSuccess) {
    Receive("file.bin", data);
    // The sum arrives between the last byte and the client's own end, so success has to wait for
    // the check.
    Completed(Md5Of(data));
    Finish();
    RunChecks();
    const QStringList log = client.LogMessages();
    ASSERT_GE(log.size(), 2);
    // The line before the last one; the order of the two is the point of this test.
    EXPECT_EQ(log[log.size() - 2], "MD5 verified: file.bin") << "checked before it is called done";
    EXPECT_TRUE(log.last().startsWith("Successfully downloaded file.bin at "));
    EXPECT_EQ(Status(), "Transfer Completed");
}

// Whose completion notice it is not.
struct Stranger {
    const char* name;
    const char* prefix;
};

class NoticeFromAStranger : public TransferChecking,
                            public ::testing::WithParamInterface<Stranger> {};

// Another holder of the bot's nick, or another nick on the bot's host, cannot pass a sum for the
// bot's file, nor end its request, in the middle of the file or after its end.
TEST_P(NoticeFromAStranger, ChangesNoVerdict) {
    const auto impostor = [this] {
        client.Feed(QString::fromLatin1(GetParam().prefix) +
                    " NOTICE Tester :** Transfer Completed (1 kB, 0.001 sec, 1000.0 kB/sec, "
                    "md5sum: " +
                    Md5Of("something else") + ")");
    };
    Offer("file.bin", data.size());
    DataSocket().Open();
    DataSocket().Receive(data.left(600));
    impostor();
    EXPECT_EQ(Status(), "Receiving File") << "not the bot's notice";
    DataSocket().Receive(data.mid(600));
    ASSERT_EQ(Slot().Phase(), TransferPhase::Complete);
    impostor();  // after the file's own end, where the bot's notice usually comes
    RunChecks();
    Finish();
    RunChecks();
    EXPECT_FALSE(Logged("MD5 mismatch"));
    EXPECT_TRUE(LastLog().startsWith("Successfully downloaded file.bin at "));
    EXPECT_EQ(Status(), "Transfer Completed");
}

INSTANTIATE_TEST_SUITE_P(Rows, NoticeFromAStranger,
                         ::testing::Values(Stranger{"AnotherHost", ":XDCC|Bot!~evil@203.0.113.66"},
                                           Stranger{"AnotherNick", ":XDCC|Bob!~bot@127.0.0.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One byte of the stream is not the bot's, at the start, on either side of a boundary between
// two reads, or at the end, while the bot's notice gives the sum of its true file: the file is
// kept, marked corrupt, never called a success, and the verdict is told as a mismatch.
TEST_F(TransferChecking, AFlippedByteAnywhereInTheStreamIsAMismatch) {
    const qint64 size = Transfer::kMostReadBytes + 4096;
    const QByteArray truth = Pattern(size);
    for (const qint64 offset :
         {qint64{0}, Transfer::kMostReadBytes - 1, Transfer::kMostReadBytes, size - 1}) {
        SCOPED_TRACE(offset);
        QByteArray flipped = truth;
        flipped[offset] = static_cast<char>(flipped[offset] ^ 0x01);
        std::vector<FileVerdict> verdicts;
        bool arrived = false;
        const QMetaObject::Connection checked = QObject::connect(
            &client->checks, &TransferChecks::FileChecked,
            [&verdicts](const FileVerdict& verdict) { verdicts.push_back(verdict); });
        const QMetaObject::Connection ended =
            QObject::connect(&client->endings, &TransferEndings::TransferEnded,
                             [&arrived](const TransferOutcome& o) {
                                 arrived = arrived || o.What == TransferOutcome::Kind::Arrived;
                             });
        const QString name = QStringLiteral("flipped-%1.bin").arg(offset);
        // Each file a request and a row of its own, which the bot says it sends.
        if (!RequestUnderWay(Bot())) {
            Request(1);
        }
        FromBot("** Sending you pack #1 (\"one.bin\"), which is 1KB");
        Receive(name, flipped);
        ASSERT_EQ(Status(), "Transfer Completed") << "the file is finished at its last byte";
        Completed(Md5Of(truth), static_cast<int>(size / 1024));
        Finish();
        RunChecks();
        QObject::disconnect(checked);
        QObject::disconnect(ended);

        EXPECT_EQ(LastLog(), "MD5 mismatch for " + name + ": expected " + Md5Of(truth) +
                                 ", received " + Md5Of(flipped));
        EXPECT_FALSE(Logged("Successfully downloaded " + name));
        // The file is whole on the disk before the bot's notice comes, so its arrival may be told
        // first; the verdict that follows it is the mismatch.
        EXPECT_TRUE(arrived);
        ASSERT_EQ(verdicts.size(), 1u);
        EXPECT_EQ(verdicts.front().What, FileVerdict::Kind::Mismatch);
        EXPECT_EQ(verdicts.front().Expected, Md5Of(truth));
        EXPECT_EQ(Status(), "Corrupt (MD5 mismatch)");
        EXPECT_EQ(ReadFile(name), flipped) << "kept as it came";
    }
}

TEST_F(TransferChecking, AMismatchMarksTheRowAndKeepsTheFile) {
    Receive("file.bin", data);
    Completed(Md5Of("something else"));
    Finish();
    RunChecks();
    EXPECT_EQ(LastLog(), "MD5 mismatch for file.bin: expected " + Md5Of("something else") +
                             ", received " + Md5Of(data));
    EXPECT_FALSE(Logged("Successfully downloaded"));
    EXPECT_EQ(Status(), "Corrupt (MD5 mismatch)");
    EXPECT_EQ(StatusColour(), QColor(255, 0, 0));
    EXPECT_EQ(ReadFile("file.bin"), data);
    EXPECT_FALSE(Slot().Record().InUse);
}

// A bot may report the file after the client's own end: the success is said, the check follows.
TEST_F(TransferChecking, ANoticeAfterTheEndIsCheckedThen) {
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same);
        // The two rounds use different names so that the second download does not meet the first
        // one's file.
        Receive(same ? "late.bin" : "later.bin", data);
        Finish();
        // Neither the name nor the bot has given a sum yet, so success is logged without a check.
        RunChecks();
        EXPECT_TRUE(LastLog().startsWith(QStringLiteral("Successfully downloaded ")));
        Completed(same ? Md5Of(data) : Md5Of("other"));
        RunChecks();
        EXPECT_EQ(LastLog(), same ? QStringLiteral("MD5 verified: late.bin")
                                  : "MD5 mismatch for later.bin: expected " + Md5Of("other") +
                                        ", received " + Md5Of(data));
    }
    // Counted before a surplus notice: a further matching sum must not start another check of
    // later.bin.
    const qsizetype checked = client.LogMessages().filter(QRegularExpression("^MD5 ")).size();
    Completed(Md5Of(data));
    RunChecks();
    EXPECT_EQ(client.LogMessages().filter(QRegularExpression("^MD5 ")).size(), checked)
        << "each file is checked once";
}

// Two files of one bot in their last seconds: the bot reports them in the order they ended,
// whatever slots they hold.
TEST_F(TransferChecking, EachNoticeGoesToTheFileItReports) {
    const QByteArray first = Pattern(1024);
    const QByteArray second = Pattern(2048);
    Offer("b.bin", second.size(), 5001);
    ScriptedSocket& laterOne = DataSocket();
    laterOne.Open();
    Offer("a.bin", first.size(), 5002);
    DataSocket().Open();
    DataSocket().Receive(first);
    client.clock.AdvanceMs(500);
    laterOne.Receive(second);
    ASSERT_EQ(Slot(11).Phase(), TransferPhase::Complete);
    ASSERT_EQ(Slot(10).Phase(), TransferPhase::Complete);
    Completed(Md5Of(first));
    Completed(Md5Of(second), 2);
    Finish(10);
    Finish(11);
    RunChecks();
    EXPECT_TRUE(Logged("MD5 verified: a.bin"));
    EXPECT_TRUE(Logged("MD5 verified: b.bin"));
    EXPECT_FALSE(Logged("MD5 mismatch"));
}

// Busy bots send their notices late: the small file's comes while the next, larger one is in its
// last seconds, and goes by its size to the file it reports, not to the one ending now.
TEST_F(TransferChecking, ALateNoticeGoesToTheFileOfItsSize) {
    const QByteArray large = Pattern(20 * 1024);
    Receive("small.bin", data);
    Finish();
    RunChecks();
    Request(1);  // the next file the user asks for
    Offer("large.bin", large.size(), 5001);
    DataSocket().Open();
    DataSocket().Receive(large);
    ASSERT_EQ(Slot().Phase(), TransferPhase::Complete);
    Completed(Md5Of(data));
    RunChecks();
    EXPECT_TRUE(Logged("MD5 verified: small.bin"));
    Completed(Md5Of("not the large one"), 3);
    Completed(Md5Of(large), 20);
    Finish();
    RunChecks();
    EXPECT_TRUE(Logged("MD5 verified: large.bin"));
    EXPECT_FALSE(Logged("MD5 mismatch"));
}

// The bot's notice comes while the name's sum is still being checked: its sum is checked too,
// and the file is called a success once, only when both match.
TEST_F(TransferChecking, ANoticeDuringTheNamesCheckDecidesToo) {
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same);
        const QString name = (same ? "Show_-_02_[" : "Show_-_03_[") + Crc32Of(data) + "].mkv";
        Receive(name, data);
        ASSERT_EQ(client->checks.Jobs().size(), 1u) << "the name's check is under way";
        Completed(same ? Md5Of(data) : Md5Of("other"));
        Finish();
        RunChecks();
        const QStringList log = client.LogMessages();
        EXPECT_TRUE(Logged("CRC32 verified: " + name));
        EXPECT_EQ(Logged("MD5 verified: " + name), same);
        EXPECT_EQ(Logged("MD5 mismatch for " + name), !same);
        EXPECT_EQ(log.filter("Successfully downloaded " + name).size(), same ? 1 : 0);
        EXPECT_EQ(Status(), same ? "Transfer Completed" : "Corrupt (MD5 mismatch)");
    }
}

TEST_F(TransferChecking, AResumedFileIsCheckedWhole) {
    client->general.Settings.dccresume = 1;
    UnfinishedEarlier("file.bin", data.left(600), 1024);
    Offer("file.bin", 1024);
    Ctcp("DCC ACCEPT file.bin 5000 600");
    DataSocket().Open();
    DataSocket().Receive(data.mid(600));
    Completed(Md5Of(data));
    Finish();
    RunChecks();
    EXPECT_TRUE(Logged("MD5 verified: file.bin"));
    EXPECT_TRUE(LastLog().startsWith("Successfully downloaded file.bin at "));
}

TEST_F(TransferChecking, ACrcInTheNameIsCheckedTheSameWay) {
    for (const bool same : {false, true}) {
        SCOPED_TRACE(same);
        // 00000000 is a valid tag but not the sum of this data. The matching one is put in upper
        // case to show that the case of the digits does not matter.
        const QString crc = same ? Crc32Of(data).toUpper() : QStringLiteral("00000000");
        const QString name = "Show_-_01_[" + crc + "].mkv";
        Receive(name, data);
        // No notice is sent in this test, so the tag in the name alone must cause the check.
        Finish();
        RunChecks();
        if (same) {
            EXPECT_EQ(client.LogMessages().at(client.LogMessages().size() - 2),
                      "CRC32 verified: " + name);
            EXPECT_TRUE(LastLog().startsWith("Successfully downloaded " + name));
        } else {
            // A mismatch ends with this line in place of the success line, just as it does for the
            // bot's MD5.
            EXPECT_EQ(LastLog(), "CRC32 mismatch for " + name + ": expected 00000000, received " +
                                     Crc32Of(data));
            EXPECT_EQ(Status(), "Corrupt (CRC32 mismatch)");
        }
    }
}

}  // namespace
