// Downloads that survive what happens to real users: the bot killed mid-file and started again,
// the client killed mid-file and started again, and the offers iroffer-dinoex sends with names in
// quotes and with passive DCC. Each file ends byte-exact and checked against the bot's MD5.
#include <sys/prctl.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "e2e/Downloads.h"
#include "support/TestClient.h"

namespace {

// The file the bot offers, as far as the given length.
QByteArray OriginalHead(Downloader& d, const QString& name, qint64 length) {
    QFile file(d.Original(name));
    return file.open(QIODevice::ReadOnly) ? file.read(length) : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The live transfer from the bot, 0 when there is none.
int TransferFrom(Client& client, const QString& nick) {
    for (const Transfer& transfer : client.transfers.Transfers()) {
        const TransferRecord& r = transfer.Record();
        if (r.InUse && r.Nick.compare(nick, Qt::CaseInsensitive) == 0) {
            return transfer.Index;
        }
    }
    return 0;
}

// The bot dies with SIGKILL halfway through the 20 MiB pack and is started again; the automatic
// resume asks for the pack once the bot is back, and the partial is continued.
void SurvivesTheBotKilledMidFile(Downloader& d, XdccBot& bot) {
    Client& client = d.client();
    d.UseFolder(QStringLiteral("botkilled"));
    client.general.Settings.dccresume = 1;
    client.general.Settings.autoresume = 1;
    const int p = d.PackOf(kLarge);
    ASSERT_NE(p, 0);
    const qint64 size = d.SizeOf(kLarge);
    d.Request(p);
    int i = 0;
    ASSERT_TRUE(WaitUntilClosely(
        [&] {
            i = d.SlotOf(kLarge);
            return i != 0 && client.transfers.TransferAt(i).Record().Position >= size / 2;
        },
        kWaitMs))
        << d.Diagnostics();
    bot.Kill();
    Transfer& transfer = client.transfers.TransferAt(i);
    ASSERT_TRUE(WaitUntil([&] { return transfer.Phase() == TransferPhase::Broken; }, kWaitMs))
        << d.Diagnostics();
    const qint64 partial = QFileInfo(d.Received(kLarge)).size();
    ASSERT_LT(partial, size) << "the bot died after sending everything";
    const auto present = [&d] { return d.Bot() != nullptr && d.Bot()->Present; };
    ASSERT_TRUE(WaitUntil([&] { return !present(); }, kWaitMs)) << d.Diagnostics();

    QString error;
    ASSERT_TRUE(bot.Restart(&error)) << error.toStdString();
    ASSERT_TRUE(WaitUntil(present, kWaitMs)) << d.Diagnostics();
    // A request that reaches iroffer-dinoex before it has taken in its own join is offered from
    // an address it has not settled (":c" or other bytes), which is refused; a user's next try
    // works. The log begins anew with the restart. A loaded machine needs some seconds more.
    ASSERT_TRUE(WaitUntil([&] { return bot.Log().contains(QStringLiteral("Joined ")); }, kWaitMs))
        << bot.Log().toStdString();
    QTest::qWait(5000);
    // The resume timer's minute, at once.
    const QString success = "Successfully downloaded " + kLarge + " at ";
    const QString verified = "MD5 verified: " + kLarge;
    const int successes = d.CountLogged(success);
    const int verifications = d.CountLogged(verified);
    const QString resume = QStringLiteral("DCC RESUME %1 ").arg(kLarge);
    const qsizetype resumes = d.gleaner().wire.SentLinesWith(resume).size();
    client.autoResume.tmrAutoResumeTick(transfer);
    ASSERT_TRUE(d.Logged("Auto-Resuming " + kLarge)) << d.Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return d.CountLogged(success) > successes; }, kWaitMs))
        << d.Diagnostics();
    const QStringList sent = d.gleaner().wire.SentLinesWith(resume);
    ASSERT_EQ(sent.size(), resumes + 1) << "one resume, from the partial";
    EXPECT_TRUE(sent.last().endsWith(QStringLiteral(" %1\x01").arg(partial)))
        << sent.last().toStdString();
    EXPECT_EQ(Sha256Of(d.Received(kLarge)), Sha256Of(d.Original(kLarge)));
    EXPECT_EQ(QDir(client.general.Settings.path).entryList(QDir::Files), QStringList{kLarge});
    EXPECT_TRUE(
        WaitUntil([&] { return d.CountLogged(verified) == verifications + 1; }, kNoticeWaitMs))
        << d.Diagnostics();
}

// What a client run in a child process is to do, from its environment.
struct ChildOrders {
    QString nick, channel, bot, dataFolder, downloadFolder;
    quint16 port = 0;
    int pack = 0;
    qint64 size = 0;
};

const char* const kChildVariable = LabPeers::kChildVariable;

void SetChildEnvironment(QProcessEnvironment& environment, const ChildOrders& orders) {
    const QStringList values = {orders.nick,
                                orders.channel,
                                orders.bot,
                                orders.dataFolder,
                                orders.downloadFolder,
                                QString::number(orders.port),
                                QString::number(orders.pack),
                                QString::number(orders.size)};
    environment.insert(QLatin1String(kChildVariable), values.join(QLatin1Char('\n')));
}

ChildOrders ChildOrdersFromEnvironment() {
    const QStringList values = qEnvironmentVariable(kChildVariable).split(QLatin1Char('\n'));
    if (values.size() != 8) {
        return {};
    }
    return {values[0],         values[1],
            values[2],         values[3],
            values[4],         values[5].toUShort(),
            values[6].toInt(), values[7].toLongLong()};
}

// A client that is already on the channel and knows the bot, and asks for the pack by its number,
// as a link does.
bool ConnectAndAsk(RealClient& gleaner, const ChildOrders& orders) {
    Client& client = *gleaner.client;
    client.link.ConnectButtonClick();
    const bool present = WaitUntil(
        [&] {
            const int b = FindBot(client.tables.BotTable, orders.bot);
            return b != 0 && client.tables.BotTable[b].Present;
        },
        kWaitMs);
    if (present) {
        AskForPack(client, orders.bot, orders.pack);
    }
    return present;
}

// The client killed with SIGKILL halfway through the 20 MiB pack is started again on its folders
// and asks for the pack: its record leads it to the partial, although a file of the offered name
// (the user's, as long as the offer) made the download take another name.
void SurvivesTheClientKilledMidFile(Downloader& d, const BotUnderTest& target) {
    QTemporaryDir data;
    QTemporaryDir downloads;
    const QString users = QDir(downloads.path()).filePath(kLarge);
    const qint64 size = d.SizeOf(kLarge);
    WriteBytes(users, QByteArray(size, 'u'));
    const ChildOrders orders{QStringLiteral("Phoenix") + target.clientNick.right(1),
                             target.channel,
                             target.nick,
                             data.path(),
                             downloads.path(),
                             LabPeers::Instance()->server.Port(),
                             d.PackOf(kLarge),
                             size};

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    SetChildEnvironment(environment, orders);
    child.setProcessEnvironment(environment);
    child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=ChildClient.DISABLED_KilledMidFile")});
    ASSERT_TRUE(WaitUntil([&] { return child.state() == QProcess::NotRunning; }, kWaitMs));
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
    ASSERT_TRUE(output.contains(QLatin1String("killed at "))) << output.toStdString();
    const QString partialPath = QDir(downloads.path()).filePath("duplicate_1_of_" + kLarge);
    const qint64 partial = QFileInfo(partialPath).size();
    ASSERT_GT(partial, 0);
    ASSERT_LT(partial, size);

    // iroffer-dinoex drops the killed run's transfer at its next second; a request before that
    // gets "You already requested that pack", which a user would meet by asking again.
    QTest::qWait(2000);
    RealClient again(orders.nick, orders.port, orders.channel, orders.dataFolder,
                     orders.downloadFolder);
    again.client->general.Settings.dccresume = 1;
    ASSERT_TRUE(ConnectAndAsk(again, orders)) << again.LogText().toStdString();
    const QString done = QStringLiteral("Successfully downloaded duplicate_1_of_") + kLarge;
    ASSERT_TRUE(WaitUntil([&] { return again.LogText().contains(done); }, kWaitMs))
        << again.LogText().toStdString() << "\n"
        << target.bot.Log().toStdString();
    EXPECT_TRUE(again.LogHas("Requesting resume of duplicate_1_of_" + kLarge));
    const QStringList resumes = again.wire.SentLinesWith("DCC RESUME " + kLarge + ' ');
    ASSERT_EQ(resumes.size(), 1);
    EXPECT_TRUE(resumes[0].endsWith(QStringLiteral(" %1\x01").arg(partial)))
        << resumes[0].toStdString();
    EXPECT_EQ(Sha256Of(partialPath), Sha256Of(d.Original(kLarge)));
    EXPECT_EQ(QFileInfo(users).size(), size);
    EXPECT_EQ(HashOf(users, QCryptographicHash::Sha256),
              QCryptographicHash::hash(QByteArray(size, 'u'), QCryptographicHash::Sha256).toHex())
        << "the user's file of the offered name is untouched";
    EXPECT_TRUE(WaitUntil([&] { return again.LogText().contains("MD5 verified: duplicate_1_of_"); },
                          kNoticeWaitMs));
}

// Requests the pack and waits for the whole file, checked against the bot's MD5.
void ReceivesChecked(Downloader& d, const QString& name) {
    const int p = d.PackOf(name);
    ASSERT_NE(p, 0) << name.toStdString();
    d.Request(p);
    const QString success = "Successfully downloaded " + name + " at ";
    const int successes = d.CountLogged(success);
    const int verifications = d.CountLogged("MD5 verified: " + name);
    ASSERT_TRUE(
        WaitUntil([&] { return d.CountLogged(success) > successes && d.Completed(p); }, kWaitMs))
        << name.toStdString() << "\n"
        << d.Diagnostics();
    EXPECT_EQ(Sha256Of(d.Received(name)), Sha256Of(d.Original(name))) << name.toStdString();
    EXPECT_TRUE(WaitUntil(
        [&] { return d.CountLogged("MD5 verified: " + name) == verifications + 1; }, kNoticeWaitMs))
        << d.Diagnostics();
}

// iroffer-dinoex with spaces_in_filenames quotes names with blanks; with passive_dcc it asks the
// client to listen. Both are set on its console for this test only.
void TakesDinoexQuotedAndPassiveOffers(Downloader& d, XdccBot& dino) {
    Client& client = d.client();
    d.UseFolder(QStringLiteral("shapes"));
    client.general.Settings.dccresume = 1;
    const QString spaced = QStringLiteral("lab file with spaces.bin");
    const QString folder = client.general.Settings.path;
    WireRecord& wire = d.gleaner().wire;

    ASSERT_TRUE(dino.Console(QStringLiteral("CONFIG spaces_in_filenames yes")));
    WriteBytes(folder + spaced, OriginalHead(d, spaced, 100000));
    d.RecordUnfinished(spaced);
    ReceivesChecked(d, spaced);
    EXPECT_FALSE(wire.ReceivedLinesWith("DCC SEND \"" + spaced + "\" ").isEmpty());
    const QStringList resumes = wire.SentLinesWith("DCC RESUME \"" + spaced + "\" ");
    ASSERT_EQ(resumes.size(), 1) << d.Diagnostics();
    EXPECT_TRUE(resumes[0].endsWith(" 100000\x01")) << resumes[0].toStdString();
    ASSERT_TRUE(dino.Console(QStringLiteral("CONFIG spaces_in_filenames no")));

    ASSERT_TRUE(dino.Console(QStringLiteral("CONFIG passive_dcc yes")));
    ReceivesChecked(d, kSmall);
    const QStringList answers = wire.SentLinesWith("DCC SEND " + kSmall + " 2130706433 ");
    ASSERT_EQ(answers.size(), 1) << "told where to connect";
    WriteBytes(folder + kMedium, OriginalHead(d, kMedium, 200000));
    d.RecordUnfinished(kMedium);
    ReceivesChecked(d, kMedium);
    EXPECT_EQ(wire.SentLinesWith("DCC RESUME " + kMedium + " 0 200000 ").size(), 1)
        << d.Diagnostics();
    EXPECT_EQ(wire.SentLinesWith("DCC SEND " + kMedium + " 2130706433 ").size(), 1);
    ASSERT_TRUE(dino.Console(QStringLiteral("CONFIG passive_dcc no")));
}

}  // namespace

// Run only as the child of the test above: receives until half the file is in, then kills itself
// as a crash or a kill by the user would.
TEST(ChildClient, DISABLED_KilledMidFile) {
    const ChildOrders orders = ChildOrdersFromEnvironment();
    ASSERT_NE(orders.port, 0) << "only as a child of the end-to-end tests";
    RealClient gleaner(orders.nick, orders.port, orders.channel, orders.dataFolder,
                       orders.downloadFolder);
    ASSERT_TRUE(ConnectAndAsk(gleaner, orders)) << gleaner.LogText().toStdString();
    Client& client = *gleaner.client;
    const bool half = WaitUntilClosely(
        [&] {
            const int i = TransferFrom(client, orders.bot);
            return i != 0 && client.transfers.TransferAt(i).Record().Position >= orders.size / 2;
        },
        kWaitMs);
    ASSERT_TRUE(half) << gleaner.LogText().toStdString();
    std::printf(
        "killed at %lld\n",
        static_cast<long long>(
            client.transfers.TransferAt(TransferFrom(client, orders.bot)).Record().Position));
    std::fflush(stdout);
    ::raise(SIGKILL);
}

TEST_F(DownloadFromRealBots, IrofferKilledMidFileIsResumedWhenBack) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    Downloader* d = ConnectedTo(Iroffer());
    ASSERT_NE(d, nullptr);
    SurvivesTheBotKilledMidFile(*d, peers.bot);
}

TEST_F(DownloadFromRealBots, DinoexKilledMidFileIsResumedWhenBack) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    REQUIRE_DINOEX(peers);
    Downloader* d = ConnectedTo(Dinoex());
    ASSERT_NE(d, nullptr);
    SurvivesTheBotKilledMidFile(*d, peers.dino);
}

TEST_F(DownloadFromRealBots, AClientKilledMidFileResumesFromItsRecordWithIroffer) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    Downloader* d = ConnectedTo(Iroffer());
    ASSERT_NE(d, nullptr);
    SurvivesTheClientKilledMidFile(*d, Iroffer());
}

TEST_F(DownloadFromRealBots, AClientKilledMidFileResumesFromItsRecordWithDinoex) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    REQUIRE_DINOEX(peers);
    Downloader* d = ConnectedTo(Dinoex());
    ASSERT_NE(d, nullptr);
    SurvivesTheClientKilledMidFile(*d, Dinoex());
}

TEST_F(DownloadFromRealBots, DinoexQuotedNamesAndPassiveDcc) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    REQUIRE_DINOEX(peers);
    Downloader* d = ConnectedTo(Dinoex());
    ASSERT_NE(d, nullptr);
    TakesDinoexQuotedAndPassiveOffers(*d, peers.dino);
}
