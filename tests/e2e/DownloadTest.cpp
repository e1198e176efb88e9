// Receiving packs from the real bots over DCC: every size arrives byte-exact and its request ends
// "Transfer Completed"; a download cancelled midway continues from its partial file through DCC
// RESUME and ACCEPT.
#include "e2e/Downloads.h"

namespace {

// Requests the three sizes one after the other, each as soon as the bot has reported the
// one before complete, and checks every received file against the bot's.
void ReceivesEverySize(Downloader& d) {
    ASSERT_EQ(d.client().general.Settings.path, d.gleaner().downloadDir.path() + '/');
    for (const QString& name : {kSmall, kMedium, kLarge}) {
        const int p = d.PackOf(name);
        ASSERT_NE(p, 0) << name.toStdString();
        d.Request(p);
        ASSERT_TRUE(WaitUntil([&] { return d.Completed(p); }, kWaitMs))
            << name.toStdString() << "\n"
            << d.Diagnostics();
        // Not the end of the download before, whose own ending came after this request. The
        // bot's notice can overtake the last bytes, which may still be on their way to the file.
        EXPECT_TRUE(WaitUntil([&] { return d.Arrived(name); }, kNoticeWaitMs))
            << name.toStdString() << " completed but never arrived";
    }
    for (const QString& name : {kSmall, kMedium, kLarge}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(WaitUntil([&] { return d.Downloaded(name); }, kWaitMs)) << d.Diagnostics();
        const int p = d.PackOf(name);
        EXPECT_EQ(d.Status(p), "Transfer Completed");
        EXPECT_FALSE(d.Pack(p).Request.Queued);
        const QString received = d.Received(name);
        EXPECT_EQ(QFileInfo(received).size(), d.SizeOf(name));
        EXPECT_EQ(Sha256Of(received), Sha256Of(d.Original(name)));
        // The bot's completion notice, which may come a little later, names the MD5 of
        // what it sent, and the client checks the file against it.
        const QString md5 = QStringLiteral("md5sum: ") + HashOf(received, QCryptographicHash::Md5);
        EXPECT_TRUE(WaitUntil([&] { return !d.gleaner().wire.ReceivedLinesWith(md5).isEmpty(); },
                              kNoticeWaitMs))
            << md5.toStdString() << "\n"
            << d.Diagnostics();
        EXPECT_TRUE(
            WaitUntil([&] { return d.gleaner().LogHas("MD5 verified: " + name); }, kNoticeWaitMs))
            << d.Diagnostics();
    }
    EXPECT_TRUE(d.gleaner().notifier.shown.empty());
}

// Cancels the 20 MiB pack midway through the transfer window, requests it again and checks
// that it continues from the partial file.
void ResumesACancelledDownload(Downloader& d) {
    Client& client = d.client();
    // A folder of its own, so that the pack received before does not count as a partial file.
    QDir(client.general.Settings.path).mkdir(QStringLiteral("resumed"));
    client.general.Settings.path += QStringLiteral("resumed/");
    client.general.Settings.dccresume = 1;
    const int p = d.PackOf(kLarge);
    ASSERT_NE(p, 0);
    const qint64 size = d.SizeOf(kLarge);
    const QString received = d.Received(kLarge);

    d.Request(p);
    int i = 0;
    ASSERT_TRUE(WaitUntilClosely(
        [&] {
            i = d.SlotOf(kLarge);
            return i != 0 && client.transfers.TransferAt(i).Record().Position >= kCancelAfter;
        },
        kWaitMs))
        << d.Diagnostics();
    ASSERT_LT(client.transfers.TransferAt(i).Record().Position, size)
        << "complete before the cancel";
    client.windowActions.CancelButtonClick(client.transfers.TransferAt(i).Ticket());

    EXPECT_TRUE(d.gleaner().LogHas(QStringLiteral("Cancelled ") + kLarge));
    EXPECT_EQ(d.Status(p), "Cancelled");
    EXPECT_FALSE(client.transfers.TransferAt(i).Record().InUse);
    // The bot reports the lost connection; only then is the pack free to be asked for again. By
    // then the blocks taken before the cancel, still being written beside the event loop at the
    // cancel, are on the disk.
    ASSERT_TRUE(WaitUntil([&] { return !d.Pack(p).Request.Queued; }, kWaitMs)) << d.Diagnostics();
    const qint64 partial = QFileInfo(received).size();
    EXPECT_GE(partial, kCancelAfter);
    EXPECT_LT(partial, size);

    d.Request(p);
    const QString resume = QStringLiteral("DCC RESUME ") + kLarge + ' ';
    const QString accept = QStringLiteral("DCC ACCEPT ") + kLarge + ' ';
    const QString position = QStringLiteral(" %1\x01").arg(partial);
    WireRecord& wire = d.gleaner().wire;
    ASSERT_TRUE(WaitUntil([&] { return !wire.ReceivedLinesWith(accept).isEmpty(); }, kWaitMs))
        << d.Diagnostics();
    const QStringList resumes = wire.SentLinesWith(resume);
    ASSERT_EQ(resumes.size(), 1) << resumes.join('\n').toStdString();
    EXPECT_TRUE(resumes[0].endsWith(position)) << resumes[0].toStdString();
    const QStringList accepts = wire.ReceivedLinesWith(accept);
    ASSERT_EQ(accepts.size(), 1);
    EXPECT_TRUE(accepts[0].endsWith(position)) << accepts[0].toStdString();
    EXPECT_TRUE(d.gleaner().LogHas(QStringLiteral("Requesting resume of ") + kLarge));

    ASSERT_TRUE(WaitUntil([&] { return d.Completed(p) && d.Downloaded(kLarge); }, kWaitMs))
        << d.Diagnostics();
    // The new connection brought only the rest, written behind the partial file.
    EXPECT_EQ(wire.dccConnectionBytes.back(), size - partial);
    EXPECT_EQ(QFileInfo(received).size(), size);
    EXPECT_EQ(Sha256Of(received), Sha256Of(d.Original(kLarge)));
    EXPECT_FALSE(QFileInfo::exists(client.general.Settings.path + "duplicate_1_of_" + kLarge));
    EXPECT_TRUE(
        WaitUntil([&] { return d.gleaner().LogHas("MD5 verified: " + kLarge); }, kNoticeWaitMs))
        << "the whole file, head and tail, has the bot's sum";
    EXPECT_TRUE(d.gleaner().notifier.shown.empty());
}

}  // namespace

TEST_F(DownloadFromRealBots, IrofferSendsEverySizeByteExact) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    Downloader* d = ConnectedTo(Iroffer());
    ASSERT_NE(d, nullptr);
    ReceivesEverySize(*d);
}

TEST_F(DownloadFromRealBots, IrofferResumesACancelledDownload) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    Downloader* d = ConnectedTo(Iroffer());
    ASSERT_NE(d, nullptr);
    ResumesACancelledDownload(*d);
}

TEST_F(DownloadFromRealBots, DinoexSendsEverySizeByteExact) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    REQUIRE_DINOEX(peers);
    Downloader* d = ConnectedTo(Dinoex());
    ASSERT_NE(d, nullptr);
    ReceivesEverySize(*d);
}

TEST_F(DownloadFromRealBots, DinoexResumesACancelledDownload) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    REQUIRE_DINOEX(peers);
    Downloader* d = ConnectedTo(Dinoex());
    ASSERT_NE(d, nullptr);
    ResumesACancelledDownload(*d);
}
