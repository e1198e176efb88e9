// Receiving packs from the real bots over DCC: every size arrives byte-exact and its request ends
// "Transfer Completed"; a download cancelled midway continues from its partial file through DCC
// RESUME and ACCEPT.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <functional>
#include <map>

#include "e2e/LabPeers.h"

namespace {

// A bot answers a list request by message over half a minute or more (iroffer-dinoex).
constexpr int kWaitMs = 150000;
// A bot's notice leaves within seconds.
constexpr int kNoticeWaitMs = 30000;
constexpr qint64 kMiB = 1024 * 1024;
// Cancelled once this much has arrived: iroffer-dinoex sends 8 MiB a second at most, and Debian's
// iroffer, at full speed, brings at most a socket buffer between two looks, so the cancel meets
// the 20 MiB pack midway.
constexpr qint64 kCancelAfter = kMiB;

const QString kSmall = QStringLiteral("lab-1KiB.bin");
const QString kMedium = QStringLiteral("lab-600KiB.bin");
const QString kLarge = QStringLiteral("lab-20MiB.bin");

QByteArray HashOf(const QString& path, QCryptographicHash::Algorithm algorithm) {
    QFile file(path);
    QCryptographicHash hash(algorithm);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        return {};
    }
    return hash.result().toHex();
}

// Looks after every batch of events rather than every 20 ms, so that a fast sender has brought
// little more than the mark when the condition is seen.
bool WaitUntilClosely(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    return true;
}

QByteArray Sha256Of(const QString& path) {
    return HashOf(path, QCryptographicHash::Sha256);
}

struct BotUnderTest {
    XdccBot& bot;
    QString nick;
    // The channel the client joins: one where the bot answers list requests.
    QString channel;
    const std::vector<std::pair<QString, qint64>>& files;
    QString clientNick;
};

// A client on the bot's channel that has the bot's whole list in its offers grid, and requests
// packs by double-clicking their rows, as a user does.
class Downloader {
public:
    Downloader(const BotUnderTest& target, quint16 port)
        : target_(target), gleaner_(target.clientNick, port, target.channel) {
        gleaner_.client->general.Settings.trackqueues = 1;
    }

    // Connects and waits for the whole list.
    bool Connect() {
        client().link.ConnectButtonClick();
        const int last = static_cast<int>(target_.files.size());
        return WaitUntil(
            [&] {
                const BotEntry* bot = Bot();
                return bot && bot->PacksUpperBound() >= last && bot->Packs[last].OfferRow != 0;
            },
            kWaitMs);
    }

    Client& client() { return *gleaner_.client; }
    RealClient& gleaner() { return gleaner_; }
    const BotEntry* Bot() {
        const int b = FindBot(client().tables.BotTable, target_.nick);
        return b == 0 ? nullptr : &client().tables.BotTable[b];
    }
    // The pack offering the file, 0 when the list has none.
    int PackOf(const QString& fileName) {
        const BotEntry* bot = Bot();
        for (int p = 1; bot && p <= bot->PacksUpperBound(); ++p) {
            if (bot->Packs[static_cast<size_t>(p)].Description == fileName) {
                return p;
            }
        }
        return 0;
    }
    const PackEntry& Pack(int p) { return Bot()->Packs[static_cast<size_t>(p)]; }
    QString Status(int p) { return client().view.msgQueues.CellText(Pack(p).QueueRow, 3); }
    void Request(int p) { client().view.msgOffers.DoubleClickRow(Pack(p).OfferRow); }

    // The client's own end of a download: the file closed and the success logged.
    bool Downloaded(const QString& fileName) {
        const QString done = QStringLiteral("Successfully downloaded ") + fileName + " at ";
        for (const QString& line : client().view.LogList.Items()) {
            if (line.mid(6).startsWith(done)) {
                return true;
            }
        }
        return false;
    }
    bool Completed(int p) { return Status(p) == QLatin1String("Transfer Completed"); }
    // Every byte of the file is in: it waits for its end in the client, or has ended.
    bool Arrived(const QString& fileName) {
        const int i = SlotOf(fileName);
        return Downloaded(fileName) ||
               (i != 0 && client().transfers.TransferAt(i).Record.Position == SizeOf(fileName));
    }

    // The live transfer receiving the file, 0 when there is none.
    int SlotOf(const QString& fileName) {
        TransferTable& transfers = client().transfers;
        for (int i = TransferTable::kFirstSlot; i <= transfers.UpperBound(); ++i) {
            const TransferRecord& slot = transfers.TransferAt(i).Record;
            if (slot.InUse && slot.FileName == fileName) {
                return i;
            }
        }
        return 0;
    }

    QString Received(const QString& fileName) { return client().general.Settings.path + fileName; }
    QString Original(const QString& fileName) { return target_.bot.FilePath(fileName); }
    qint64 SizeOf(const QString& fileName) {
        for (const auto& [name, size] : target_.files) {
            if (name == fileName) {
                return size;
            }
        }
        return -1;
    }

    QString Diagnostics() {
        return gleaner_.LogText() + "\nfrom the server:\n" +
               QString::fromUtf8(gleaner_.wire.receivedFromServer.right(40000)) + "\nbot:\n" +
               target_.bot.Log();
    }

private:
    const BotUnderTest target_;
    RealClient gleaner_;
};

// One connected client per bot, shared by that bot's tests, so that the list is asked for once.
class DownloadFromRealBots : public ::testing::Test {
protected:
    static void TearDownTestSuite() { downloaders_.clear(); }

    // The connected downloader for the bot; null (the test failed) when it has no list.
    static Downloader* ConnectedTo(const BotUnderTest& target) {
        auto found = downloaders_.find(target.nick);
        if (found == downloaders_.end()) {
            auto made = std::make_unique<Downloader>(target, LabPeers::Instance()->server.Port());
            const bool connected = made->Connect();
            EXPECT_TRUE(connected) << made->Diagnostics();
            found = downloaders_.emplace(target.nick, connected ? std::move(made) : nullptr).first;
        }
        return found->second.get();
    }

    static BotUnderTest Iroffer() {
        LabPeers& peers = *LabPeers::Instance();
        return {peers.bot, LabPeers::kBotNick, LabPeers::kChannel, LabPeers::kFiles,
                QStringLiteral("Getter1")};
    }
    static BotUnderTest Dinoex() {
        LabPeers& peers = *LabPeers::Instance();
        return {peers.dino, LabPeers::kDinoNick, LabPeers::kDinoAskChannel, LabPeers::kDinoFiles,
                QStringLiteral("Getter2")};
    }

    // Requests the three sizes one after the other, each as soon as the bot has reported the
    // one before complete, and checks every received file against the bot's.
    static void ReceivesEverySize(Downloader& d) {
        ASSERT_EQ(d.client().general.Settings.path, d.gleaner().downloadDir.path() + '/');
        for (const QString& name : {kSmall, kMedium, kLarge}) {
            const int p = d.PackOf(name);
            ASSERT_NE(p, 0) << name.toStdString();
            d.Request(p);
            ASSERT_TRUE(WaitUntil([&] { return d.Completed(p); }, kWaitMs))
                << name.toStdString() << "\n"
                << d.Diagnostics();
            // Not the end of the download before, whose own ending came after this request.
            EXPECT_TRUE(d.Arrived(name)) << name.toStdString() << " completed before it arrived";
        }
        for (const QString& name : {kSmall, kMedium, kLarge}) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(WaitUntil([&] { return d.Downloaded(name); }, kWaitMs)) << d.Diagnostics();
            const int p = d.PackOf(name);
            EXPECT_EQ(d.Status(p), "Transfer Completed");
            EXPECT_FALSE(d.Pack(p).Queued);
            const QString received = d.Received(name);
            EXPECT_EQ(QFileInfo(received).size(), d.SizeOf(name));
            EXPECT_EQ(Sha256Of(received), Sha256Of(d.Original(name)));
            // The bot's completion notice, which may come a little later, names the MD5 of
            // what it sent.
            const QString md5 =
                QStringLiteral("md5sum: ") + HashOf(received, QCryptographicHash::Md5);
            EXPECT_TRUE(WaitUntil(
                [&] { return !d.gleaner().wire.ReceivedLinesWith(md5).isEmpty(); }, kNoticeWaitMs))
                << md5.toStdString() << "\n"
                << d.Diagnostics();
        }
        EXPECT_TRUE(d.gleaner().notifier.shown.empty());
    }

    // Cancels the 20 MiB pack midway through the transfer window, requests it again and checks
    // that it continues from the partial file.
    static void ResumesACancelledDownload(Downloader& d) {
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
                return i != 0 && client.transfers.TransferAt(i).Record.Position >= kCancelAfter;
            },
            kWaitMs))
            << d.Diagnostics();
        ASSERT_LT(client.transfers.TransferAt(i).Record.Position, size)
            << "complete before the cancel";
        client.windowActions.CancelButtonClick(client.transfers.TransferAt(i).Ticket());

        const qint64 partial = QFileInfo(received).size();
        EXPECT_GE(partial, kCancelAfter);
        EXPECT_LT(partial, size);
        EXPECT_TRUE(d.gleaner().LogHas(QStringLiteral("Cancelled ") + kLarge));
        EXPECT_EQ(d.Status(p), "Cancelled");
        EXPECT_FALSE(client.transfers.TransferAt(i).Record.InUse);
        // The bot reports the lost connection; only then is the pack free to be asked for again.
        ASSERT_TRUE(WaitUntil([&] { return !d.Pack(p).Queued; }, kWaitMs)) << d.Diagnostics();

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
        EXPECT_TRUE(d.gleaner().notifier.shown.empty());
    }

    static inline std::map<QString, std::unique_ptr<Downloader>> downloaders_;
};

// Skips when no dinoex binary was named; fails when one was and the bot did not come up.
#define REQUIRE_DINOEX(peers)                                                    \
    if (!(peers).dinoFailure.isEmpty() && LabPeers::DinoexProgram().isEmpty()) { \
        GTEST_SKIP() << (peers).dinoFailure.toStdString();                       \
    }                                                                            \
    ASSERT_TRUE((peers).dinoFailure.isEmpty()) << (peers).dinoFailure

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
