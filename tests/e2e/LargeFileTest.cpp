// A pack above 4 GiB from iroffer-dinoex, received whole and resumed from a partial above 4 GiB.
// It writes more than 4 GiB and takes minutes, so it runs only when asked for (scripts/test-large
// sets GLEANER_LARGE_FILES=1); the suite skips it and says why.
#include "e2e/Downloads.h"

namespace {

constexpr qint64 kGiB = 1024LL * 1024 * 1024;
const QString kHuge = QStringLiteral("lab-4GiB-64KiB.bin");
const std::vector<std::pair<QString, qint64>> kHugeFiles = {{kHuge, 4 * kGiB + 64 * 1024}};

// A sparse copy of the original's first bytes: its generated head, the hole, and the start of its
// generated tail.
bool WriteSparseHead(const QString& original, const QString& partial, qint64 length) {
    constexpr qint64 kEdge = 64 * 1024;
    QFile from(original);
    QFile to(partial);
    if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly) || !to.resize(length)) {
        return false;
    }
    const qint64 tail = from.size() - kEdge;
    if (to.write(from.read(kEdge)) != kEdge || !from.seek(tail) || !to.seek(tail)) {
        return false;
    }
    return to.write(from.read(length - tail)) == length - tail;
}

}  // namespace

TEST(LargeFiles, DinoexSendsAFileAbove4GiBFreshAndResumed) {
    if (qEnvironmentVariable("GLEANER_LARGE_FILES") != QLatin1String("1")) {
        GTEST_SKIP() << "writes 8 GiB; scripts/test-large runs it (GLEANER_LARGE_FILES=1)";
    }
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    ASSERT_FALSE(LabPeers::DinoexProgram().isEmpty()) << peers.dinoFailure;
    XdccBot big(XdccBot::Kind::Dinoex, LabPeers::DinoexProgram());
    big.maxKiBPerSecond = 0;
    QString error;
    // The client asks on a channel where the bot posts no list, so that a list posted while
    // the bot is busy does not make the next request wait in the client for a free slot.
    ASSERT_TRUE(big.Start(&error, peers.server.Port(), QStringLiteral("XDCC|Big"),
                          QStringLiteral("#big #bigask"), kHugeFiles))
        << error.toStdString();
    Downloader d({big, QStringLiteral("XDCC|Big"), QStringLiteral("#bigask"), kHugeFiles,
                  QStringLiteral("Getter9")},
                 peers.server.Port());
    ASSERT_TRUE(d.Connect()) << d.Diagnostics();
    Client& client = d.client();
    client.general.Settings.dccresume = 1;
    const int p = d.PackOf(kHuge);
    ASSERT_NE(p, 0);
    const qint64 size = d.SizeOf(kHuge);
    const QString success = "Successfully downloaded " + kHuge + " at ";
    constexpr int kLargeWaitMs = 30 * 60 * 1000;

    d.UseFolder(QStringLiteral("fresh"));
    d.Request(p);
    ASSERT_TRUE(WaitUntil([&] { return d.CountLogged(success) == 1; }, kLargeWaitMs))
        << d.Diagnostics();
    const QString fresh = d.Received(kHuge);
    EXPECT_EQ(QFileInfo(fresh).size(), size);
    EXPECT_TRUE(d.Logged("MD5 verified: " + kHuge)) << d.Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return d.Completed(p); }, kWaitMs)) << d.Diagnostics();

    d.UseFolder(QStringLiteral("resumed"));
    const qint64 partial = 4 * kGiB + 1000;
    ASSERT_TRUE(WriteSparseHead(d.Original(kHuge), d.Received(kHuge), partial));
    d.RecordUnfinished(kHuge);
    d.Request(p);
    ASSERT_TRUE(
        WaitUntil([&] { return !d.gleaner().wire.SentLinesWith("DCC RESUME").isEmpty(); }, kWaitMs))
        << d.Diagnostics().right(5000).toStdString();
    ASSERT_TRUE(WaitUntil([&] { return d.CountLogged(success) == 2; }, kLargeWaitMs))
        << d.Diagnostics();
    const QStringList resumes = d.gleaner().wire.SentLinesWith("DCC RESUME " + kHuge + ' ');
    ASSERT_EQ(resumes.size(), 1);
    EXPECT_TRUE(resumes[0].endsWith(QStringLiteral(" %1\x01").arg(partial)));
    EXPECT_EQ(d.gleaner().wire.dccConnectionBytes.back(), size - partial);
    EXPECT_EQ(d.CountLogged("MD5 verified: " + kHuge), 2);
    // Hashed here last: hashing 4 GiB in the test holds the client's events up, and the server
    // would drop it for not answering its PINGs meanwhile.
    const QByteArray original = Sha256Of(d.Original(kHuge));
    EXPECT_EQ(Sha256Of(fresh), original);
    EXPECT_EQ(Sha256Of(d.Received(kHuge)), original);
}
