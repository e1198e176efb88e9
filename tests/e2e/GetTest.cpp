// gleaner-get against the real server and bots: packs arrive whole with the exit status 0, a pack
// the bot does not have gives 1 and the bot's reason, a run interrupted mid-file (Ctrl-C) is
// resumed by the next; and a link handed to a running client is requested once, by that client.
// Against scripted peers on 127.0.0.1: a silent server and a stalled TLS handshake end the run
// after the registration time, and a bot that breaks every connection mid-file is asked three
// times more before the run fails; each with status 1 and its cause.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

#include "e2e/Downloads.h"

namespace {

constexpr int kRunMs = 90000;

QString LinkTo(const QString& channel, const QString& bot, const QString& packs) {
    return QStringLiteral("xdcc://127.0.0.1:%1/%2/%3/#%4")
        .arg(LabPeers::Instance()->server.Port())
        .arg(channel, bot, packs);
}

// One run of gleaner-get with its own data folder (unless given) and download folder.
struct GetRun {
    QTemporaryDir home;
    QTemporaryDir downloads;
    QProcess process;

    // Folders may be given: those of a run before.
    void Start(const QString& nick, const QStringList& arguments, const QString& homeFolder = {},
               const QString& downloadFolder = {}) {
        process.setProgram(QStringLiteral(GLEANER_GET_PROGRAM));
        process.setArguments(
            QStringList{QStringLiteral("--home"), homeFolder.isEmpty() ? home.path() : homeFolder,
                        QStringLiteral("--dir"),
                        downloadFolder.isEmpty() ? downloads.path() : downloadFolder,
                        QStringLiteral("--nick"), nick, QStringLiteral("--json")} +
            arguments);
        process.start();
    }
    // Waits for the end; the exit status, or -1 when it did not end in time.
    int Finish() {
        if (!WaitUntil([&] { return process.state() == QProcess::NotRunning; }, kRunMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // The JSON events of one kind.
    std::vector<QJsonObject> Events(const QString& kind) {
        std::vector<QJsonObject> found;
        output += QString::fromUtf8(process.readAllStandardOutput());
        for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
            const QJsonObject event = QJsonDocument::fromJson(line.toUtf8()).object();
            if (event.value(QStringLiteral("event")).toString() == kind) {
                found.push_back(event);
            }
        }
        return found;
    }
    QString Diagnostics() {
        return output + QString::fromUtf8(process.readAllStandardOutput()) + "\nerrors:\n" +
               QString::fromUtf8(process.readAllStandardError());
    }
    QString output;
};

}  // namespace

TEST(GleanerGet, ReceivesTwoPacksOneAfterTheOtherWhole) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    GetRun run;
    run.Start(QStringLiteral("Getter7"), {LinkTo(LabPeers::kChannel, LabPeers::kBotNick, "1-2")});
    ASSERT_EQ(run.Finish(), 0) << run.Diagnostics().toStdString();
    const std::vector<QJsonObject> done = run.Events(QStringLiteral("done"));
    ASSERT_EQ(done.size(), 2u) << run.Diagnostics().toStdString();
    for (int i = 0; i < 2; ++i) {
        const QString name = LabPeers::kFiles[static_cast<size_t>(i)].first;
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(done[static_cast<size_t>(i)].value("pack").toInt(), i + 1);
        EXPECT_EQ(done[static_cast<size_t>(i)].value("file").toString(), name);
        EXPECT_TRUE(done[static_cast<size_t>(i)].value("verified").toBool())
            << "the bot gives the MD5 of each file";
        EXPECT_EQ(Sha256Of(run.downloads.filePath(name)), Sha256Of(peers.bot.FilePath(name)));
    }
    // The second was asked for once the first had ended.
    EXPECT_EQ(run.Events(QStringLiteral("requested")).size(), 2u);
}

TEST(GleanerGet, APackTheBotDoesNotHaveFailsWithItsReason) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    GetRun run;
    run.Start(QStringLiteral("Getter8"), {LinkTo(LabPeers::kChannel, LabPeers::kBotNick, "99")});
    ASSERT_EQ(run.Finish(), 1) << run.Diagnostics().toStdString();
    const std::vector<QJsonObject> failed = run.Events(QStringLiteral("failed"));
    ASSERT_EQ(failed.size(), 1u) << run.Diagnostics().toStdString();
    EXPECT_EQ(failed[0].value("pack").toInt(), 99);
    EXPECT_TRUE(failed[0].value("reason").toString().contains("Invalid Pack Number"))
        << run.Diagnostics().toStdString();
}

TEST(GleanerGet, InterruptedMidFileAndRunAgainResumes) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    REQUIRE_DINOEX(peers);
    // iroffer-dinoex sends at a set rate, so that the kill meets the 20 MiB pack midway.
    const QString link = LinkTo(LabPeers::kDinoAskChannel, LabPeers::kDinoNick, "5");
    GetRun first;
    first.Start(QStringLiteral("Getter10"), {link});
    const QString partial = first.downloads.filePath(kLarge);
    ASSERT_TRUE(WaitUntilClosely([&] { return QFileInfo(partial).size() >= kCancelAfter; }, kRunMs))
        << first.Diagnostics().toStdString();
    // Ctrl-C: the terminal sends the interrupt signal.
    ASSERT_EQ(::kill(static_cast<pid_t>(first.process.processId()), SIGINT), 0);
    ASSERT_TRUE(first.process.waitForFinished(10000));
    const qint64 kept = QFileInfo(partial).size();
    ASSERT_LT(kept, 20 * kMiB);

    // iroffer-dinoex drops the interrupted run's transfer at its next second; a request before
    // that gets "You already requested that pack" and waits to be asked again.
    QTest::qWait(2000);
    GetRun again;
    again.Start(QStringLiteral("Getter11"), {link}, first.home.path(), first.downloads.path());
    ASSERT_EQ(again.Finish(), 0) << again.Diagnostics().toStdString();
    EXPECT_EQ(Sha256Of(partial), Sha256Of(peers.dino.FilePath(kLarge)));
    EXPECT_FALSE(QFileInfo::exists(first.downloads.filePath("duplicate_1_of_" + kLarge)));
    const std::vector<QJsonObject> receiving = again.Events(QStringLiteral("receiving"));
    ASSERT_FALSE(receiving.empty());
    EXPECT_GE(receiving.front().value("bytes").toInteger(), kept) << "it went on from the partial";
}

TEST(GleanerGet, ALinkHandedToTheRunningClientIsRequestedOnce) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    RealClient gleaner(QStringLiteral("Getter12"), peers.server.Port());
    QString error;
    ASSERT_TRUE(gleaner.client->linkHandoff.Listen(gleaner.dataDir.path(), &error))
        << error.toStdString();
    gleaner.client->link.ConnectButtonClick();
    ASSERT_TRUE(WaitUntil([&] { return gleaner.LogHas("Successfully joined #lab"); }, kWaitMs))
        << gleaner.LogText().toStdString();

    QProcess second;
    second.setProgram(QStringLiteral(GLEANER_PROGRAM));
    second.setArguments({QStringLiteral("--home"), gleaner.dataDir.path(),
                         LinkTo(LabPeers::kChannel, LabPeers::kBotNick, "1")});
    second.start();
    ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, kRunMs));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // A link from outside is taken once the user says yes.
    ASSERT_TRUE(WaitUntil([&] { return !gleaner.notifier.pendingAnswers.empty(); }, kWaitMs));
    gleaner.notifier.pendingAnswers.back()(true);

    const QString name = LabPeers::kFiles[0].first;
    ASSERT_TRUE(WaitUntil([&] { return gleaner.LogHas("MD5 verified: " + name); }, kWaitMs))
        << gleaner.LogText().toStdString();
    EXPECT_EQ(gleaner.wire.SentLinesWith("xdcc send #1").size(), 1);
    EXPECT_EQ(Sha256Of(gleaner.downloadDir.filePath(name)), Sha256Of(peers.bot.FilePath(name)));
}

// Servers on 127.0.0.1 that accept and never send a byte: one in plain text, whose welcome never
// comes, and one over TLS, whose handshake never ends. Each run ends after the registration
// time with status 1 and that cause as its reason, and the TLS one sent no line in the clear.
TEST(GleanerGet, ASilentServerOrAStalledHandshakeEndsTheRunWithItsCause) {
    struct Silent {
        bool tls;
        QTcpServer server;
        GetRun run;
    };
    Silent silent[2];
    for (int i = 0; i < 2; ++i) {
        Silent& s = silent[i];
        s.tls = i == 1;
        ASSERT_TRUE(s.server.listen(QHostAddress::LocalHost));
        s.run.Start(QStringLiteral("Getter2%1").arg(i),
                    {QStringLiteral("xdcc%1://127.0.0.1:%2/#lab/XDCC|Bot/#1")
                         .arg(s.tls ? "s" : "")
                         .arg(s.server.serverPort())});
    }
    for (Silent& s : silent) {
        SCOPED_TRACE(s.tls ? "stalled TLS handshake" : "silent server");
        ASSERT_EQ(s.run.Finish(), 1) << s.run.Diagnostics().toStdString();
        const std::vector<QJsonObject> failed = s.run.Events(QStringLiteral("failed"));
        ASSERT_EQ(failed.size(), 1u) << s.run.Diagnostics().toStdString();
        EXPECT_EQ(failed[0].value("reason").toString(),
                  "No connection to 127.0.0.1: no welcome within 60 seconds");
        ASSERT_TRUE(s.server.hasPendingConnections());
        QTcpSocket* peer = s.server.nextPendingConnection();
        peer->waitForReadyRead(1000);
        const QByteArray received = peer->readAll();
        if (s.tls) {
            EXPECT_FALSE(received.contains("nick")) << "nothing in the clear";
        } else {
            EXPECT_TRUE(received.contains("nick Getter20")) << received.toStdString();
        }
        EXPECT_FALSE(received.contains("xdcc")) << "nothing was requested";
    }
}

namespace {

// A server and its bot in one, on 127.0.0.1, that welcomes, shows XDCC|Bot on #lab and keeps
// what the client sends; what the bot does with a request is its kind's.
class ScriptedNetwork {
public:
    ScriptedNetwork() {
        irc.listen(QHostAddress::LocalHost);
        dcc.listen(QHostAddress::LocalHost);
        QObject::connect(&irc, &QTcpServer::newConnection, &irc, [this] { TakeClient(); });
        QObject::connect(&dcc, &QTcpServer::newConnection, &dcc,
                         [this] { OnDccConnection(*dcc.nextPendingConnection()); });
    }
    virtual ~ScriptedNetwork() = default;
    quint16 Port() const { return irc.serverPort(); }

    QStringList fromClient;

protected:
    virtual void OnJoined() {}
    // A line of the client's that the network part does not answer.
    virtual void OnLine(const QString& line) = 0;
    virtual void OnDccConnection(QTcpSocket& connection) = 0;

    void Write(const QString& line) { client_->write((line + QStringLiteral("\r\n")).toUtf8()); }
    void Ctcp(const QString& from, const QString& ctcp) {
        Write(QStringLiteral(":") + from + QStringLiteral(" PRIVMSG ") + nick_ +
              QStringLiteral(" :\x01") + ctcp + QStringLiteral("\x01"));
    }
    void FromBot(const QString& ctcp) { Ctcp(QStringLiteral("XDCC|Bot!bot@127.0.0.1"), ctcp); }

    QTcpServer irc;
    QTcpServer dcc;

private:
    void TakeClient() {
        client_ = irc.nextPendingConnection();
        QObject::connect(client_, &QTcpSocket::readyRead, client_, [this] {
            while (client_->canReadLine()) {
                Take(QString::fromUtf8(client_->readLine()).trimmed());
            }
        });
    }
    void Take(const QString& line) {
        fromClient << line;
        const QString lower = line.toLower();
        if (lower.startsWith(QLatin1String("nick "))) {
            nick_ = line.mid(5);
        } else if (lower.startsWith(QLatin1String("user "))) {
            Write(QStringLiteral(":lab 001 ") + nick_ + QStringLiteral(" :Welcome"));
        } else if (lower.startsWith(QLatin1String("join #lab"))) {
            Write(QStringLiteral(":") + nick_ + QStringLiteral("!g@127.0.0.1 JOIN :#lab"));
            Write(QStringLiteral(":lab 353 ") + nick_ + QStringLiteral(" = #lab :") + nick_ +
                  QStringLiteral(" XDCC|Bot"));
            Write(QStringLiteral(":lab 366 ") + nick_ + QStringLiteral(" #lab :End of NAMES"));
            OnJoined();
        } else if (lower.startsWith(QLatin1String("quit"))) {
            client_->disconnectFromHost();
        } else {
            OnLine(line);
        }
    }

    QTcpSocket* client_ = nullptr;
    QString nick_;
};

// Offers big.bin (4096 bytes) for each "xdcc send #1", accepts each resume where it was asked,
// and on each connection sends the next 1000 bytes and closes, without a word on the server.
class BreakingBot : public ScriptedNetwork {
public:
    static constexpr qint64 kSize = 4096;
    static constexpr qint64 kPiece = 1000;

    BreakingBot() {
        for (qint64 i = 0; i < kSize; ++i) {
            data.append(static_cast<char>(i % 251));
        }
    }

    QByteArray data;
    int requests = 0;

private:
    void OnLine(const QString& line) override {
        if (line.toLower().contains(QLatin1String("xdcc send #1"))) {
            ++requests;
            FromBot(QStringLiteral("DCC SEND big.bin 2130706433 %1 %2")
                        .arg(dcc.serverPort())
                        .arg(kSize));
        } else if (line.contains(QLatin1String("DCC RESUME big.bin"))) {
            position_ = line.section(QLatin1Char(' '), -1).remove(QChar(1)).toLongLong();
            FromBot(
                QStringLiteral("DCC ACCEPT big.bin %1 %2").arg(dcc.serverPort()).arg(position_));
        }
    }
    void OnDccConnection(QTcpSocket& connection) override {
        connection.write(data.mid(position_, kPiece));
        position_ += kPiece;
        connection.disconnectFromHost();
    }

    qint64 position_ = 0;
};

// As soon as the client joins, thirteen strangers offer it four passive sends each and twelve
// more ask its version; the bot answers "xdcc send #1" with a passive offer of pass.bin and,
// told where, connects and sends it whole.
class FloodedBot : public ScriptedNetwork {
public:
    static constexpr qint64 kSize = 8192;

    FloodedBot() {
        for (qint64 i = 0; i < kSize; ++i) {
            data.append(static_cast<char>(i * 13 % 253));
        }
    }

    QByteArray data;

private:
    void OnJoined() override {
        for (int n = 1; n <= 13; ++n) {
            for (int k = 1; k <= 4; ++k) {
                Ctcp(QStringLiteral("Flood%1!u@10.0.0.%1").arg(n),
                     QStringLiteral("DCC SEND f%1_%2.bin 2130706433 0 1024 %2").arg(n).arg(k));
            }
        }
        for (int n = 1; n <= 12; ++n) {
            Ctcp(QStringLiteral("Asker%1!u@h").arg(n), QStringLiteral("VERSION"));
        }
    }
    void OnLine(const QString& line) override {
        if (line.toLower().contains(QLatin1String("xdcc send #1"))) {
            FromBot(QStringLiteral("DCC SEND pass.bin 2130706433 0 %1 99").arg(kSize));
            return;
        }
        // The client's answer: DCC SEND pass.bin ADDRESS PORT SIZE 99.
        if (line.contains(QLatin1String("DCC SEND pass.bin")) && !sending_) {
            const QStringList words = QString(line).remove(QChar(1)).split(QLatin1Char(' '));
            sending_ = std::make_unique<QTcpSocket>();
            sending_->connectToHost(QHostAddress::LocalHost,
                                    words.value(words.size() - 3).toUShort());
            QObject::connect(sending_.get(), &QTcpSocket::connected, sending_.get(),
                             [this] { sending_->write(data); });
        }
    }
    void OnDccConnection(QTcpSocket& connection) override { connection.close(); }

    std::unique_ptr<QTcpSocket> sending_;
};

}  // namespace

// The bot's connection breaks mid-file four times, and the bot never says why: the pack is asked
// for again three times, each time resumed where it stopped, then the run ends with status 1 and
// where it stopped; the file holds exactly the bytes that came.
TEST(GleanerGet, ATransferBrokenWithoutANoticeIsAskedForThreeTimesThenFails) {
    BreakingBot bot;
    GetRun run;
    run.Start(QStringLiteral("Getter30"),
              {QStringLiteral("xdcc://127.0.0.1:%1/#lab/XDCC|Bot/#1").arg(bot.Port())});
    ASSERT_EQ(run.Finish(), 1) << run.Diagnostics().toStdString();
    const std::vector<QJsonObject> failed = run.Events(QStringLiteral("failed"));
    ASSERT_EQ(failed.size(), 1u) << run.Diagnostics().toStdString();
    EXPECT_EQ(failed[0].value("reason").toString(), "Connection lost at 4000 of 4096 bytes");
    EXPECT_EQ(bot.requests, 1 + 3) << bot.fromClient.join('\n').toStdString();
    EXPECT_EQ(bot.fromClient.filter(QStringLiteral("DCC RESUME big.bin")).size(), 3);
    QFile file(run.downloads.filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bot.data.left(4000));
}

// Others' offers and queries flood the run as it joins: none of them is answered or written, and
// the requested passive pack arrives whole, its answer not waiting behind theirs.
TEST(GleanerGet, ThePackArrivesThroughAFloodOfOthersOffers) {
    FloodedBot bot;
    GetRun run;
    run.Start(QStringLiteral("Getter31"),
              {QStringLiteral("xdcc://127.0.0.1:%1/#lab/XDCC|Bot/#1").arg(bot.Port())});
    ASSERT_EQ(run.Finish(), 0) << run.Diagnostics().toStdString();
    QFile file(run.downloads.filePath(QStringLiteral("pass.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bot.data);
    EXPECT_EQ(QDir(run.downloads.path()).entryList(QDir::Files), QStringList{"pass.bin"});
    EXPECT_TRUE(bot.fromClient.filter(QStringLiteral("PRIVMSG Flood")).isEmpty())
        << bot.fromClient.join('\n').toStdString();
}

// Two programs on one data folder: a run on the folder a client holds writes nothing there. Where
// the client takes no links the run says who holds the folder and ends 2; where it does, the run
// hands its link over and ends 0, and the client takes it.
TEST(GleanerGet, ARunOnAFolderAClientHoldsHandsItsLinkOverOrRefuses) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    RealClient gleaner(QStringLiteral("Holder13"), peers.server.Port());
    const QString folder = gleaner.dataDir.path();
    const QString link = LinkTo(LabPeers::kChannel, LabPeers::kBotNick, "1");

    GetRun refused;
    refused.Start(QStringLiteral("Getter13"), {link}, folder);
    EXPECT_EQ(refused.Finish(), 2);
    const QString refusal = refused.Diagnostics();
    EXPECT_TRUE(refusal.contains(QStringLiteral("gleaner-get: The data folder %1 is in use by "
                                                "another Gleaner (pid %2)\n")
                                     .arg(folder)
                                     .arg(QCoreApplication::applicationPid())))
        << refusal.toStdString();
    EXPECT_TRUE(QDir(refused.downloads.path()).isEmpty());

    QString error;
    ASSERT_TRUE(gleaner.client->linkHandoff.Listen(folder, &error)) << error.toStdString();
    QSignalSpy received(&gleaner.client->linkHandoff, &LinkHandoff::LinkReceived);
    GetRun handed;
    handed.Start(QStringLiteral("Getter13"), {link}, folder);
    EXPECT_EQ(handed.Finish(), 0);
    const QString handing = handed.Diagnostics();
    EXPECT_TRUE(handing.contains("the links went to the Gleaner window that holds " + folder))
        << handing.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return received.size() == 1; }, kWaitMs));
    EXPECT_EQ(received.at(0).at(0).toString(), link);
    EXPECT_TRUE(QDir(handed.downloads.path()).isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("downloads.json")));
}
