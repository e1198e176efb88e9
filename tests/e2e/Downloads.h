#pragma once

// What the end-to-end download tests share: a client per real bot that has the bot's whole list
// and requests packs by double-clicking their rows, as a user does, and the fixture that keeps
// one such client per bot for all of its tests.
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

// A bot answers a list request by message over half a minute or more (iroffer-dinoex).
inline constexpr int kWaitMs = 150000;
// A bot's notice leaves within seconds.
inline constexpr int kNoticeWaitMs = 30000;
inline constexpr qint64 kMiB = 1024 * 1024;
// Cancelled once this much has arrived: iroffer-dinoex sends 8 MiB a second at most, and Debian's
// iroffer, at full speed, brings at most a socket buffer between two looks, so the cancel meets
// the 20 MiB pack midway.
inline constexpr qint64 kCancelAfter = kMiB;

inline const QString kSmall = QStringLiteral("lab-1KiB.bin");
inline const QString kMedium = QStringLiteral("lab-600KiB.bin");
inline const QString kLarge = QStringLiteral("lab-20MiB.bin");

inline QByteArray HashOf(const QString& path, QCryptographicHash::Algorithm algorithm) {
    QFile file(path);
    QCryptographicHash hash(algorithm);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        return {};
    }
    return hash.result().toHex();
}

// Looks after every batch of events rather than every 20 ms, so that a fast sender has brought
// little more than the mark when the condition is seen.
inline bool WaitUntilClosely(const std::function<bool()>& condition, int timeoutMs) {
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

inline QByteArray Sha256Of(const QString& path) {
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
        return WaitForList();
    }
    // Waits for the bot's whole list in the offers grid, which a reconnect empties.
    bool WaitForList() {
        const int last = static_cast<int>(target_.files.size());
        return WaitUntil(
            [&] {
                const BotEntry* bot = Bot();
                return bot && bot->PacksUpperBound() >= last && bot->Packs[last].OfferRow != 0;
            },
            kWaitMs);
    }

    Client& client() { return *gleaner_.client; }
    // Downloads go to a new folder of that name inside the download folder, so that files of
    // earlier tests count neither as partials nor as clashes.
    void UseFolder(const QString& name) {
        const QString folder = gleaner_.downloadDir.filePath(name);
        QDir().mkpath(folder);
        client().general.Settings.path = folder + '/';
    }
    // Log lines that begin so.
    int CountLogged(const QString& start) {
        int count = 0;
        for (const QString& line : client().view.LogList.Items()) {
            count += line.mid(6).startsWith(start) ? 1 : 0;
        }
        return count;
    }
    bool Logged(const QString& start) { return CountLogged(start) > 0; }
    RealClient& gleaner() { return gleaner_; }
    const BotEntry* Bot() {
        const int b = FindBot(client().tables.BotTable, target_.nick);
        return b == 0 ? nullptr : &client().tables.BotTable[b];
    }
    // The pack offering the file, 0 when the list has none.
    int PackOf(const QString& fileName) {
        const BotEntry* bot = Bot();
        for (int p = 1; bot && p <= bot->PacksUpperBound(); ++p) {
            if (bot->Packs[p].Description == fileName) {
                return p;
            }
        }
        return 0;
    }
    const PackEntry& Pack(int p) { return Bot()->Packs[p]; }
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
               (i != 0 && client().transfers.TransferAt(i).Record().Position == SizeOf(fileName));
    }

    // The live transfer receiving the file, 0 when there is none.
    int SlotOf(const QString& fileName) {
        for (const Transfer& transfer : client().transfers.Transfers()) {
            const TransferRecord& slot = transfer.Record();
            if (slot.InUse && slot.FileName == fileName) {
                return transfer.Index;
            }
        }
        return 0;
    }

    QString Received(const QString& fileName) { return client().general.Settings.path + fileName; }
    QString Original(const QString& fileName) { return target_.bot.FilePath(fileName); }
    // The received file counts as this client's unfinished download of the bot's pack, as the
    // record says after a transfer broke: only such a partial is resumed by itself.
    void RecordUnfinished(const QString& fileName) {
        client().downloads.Began(
            {Received(fileName), target_.nick, fileName, SizeOf(fileName), false});
    }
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

    static inline std::map<QString, std::unique_ptr<Downloader>> downloaders_;
};

// Skips when no dinoex binary was named; fails when one was and the bot did not come up.
#define REQUIRE_DINOEX(peers)                                                    \
    if (!(peers).dinoFailure.isEmpty() && LabPeers::DinoexProgram().isEmpty()) { \
        GTEST_SKIP() << (peers).dinoFailure.toStdString();                       \
    }                                                                            \
    ASSERT_TRUE((peers).dinoFailure.isEmpty()) << (peers).dinoFailure
