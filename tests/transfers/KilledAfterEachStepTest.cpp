// A client killed right after any step of a download's file or of its record leaves the record
// whole (old or new), the user's other files as they were and no success said; started again on
// the same folders, it resumes or restarts the download cleanly. Each run is a child process:
// this test program again, running the download below against a sender on 127.0.0.1.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "client/Client.h"
#include "offers/Tables.h"
#include "platform/BackgroundPools.h"
#include "platform/Clock.h"
#include "support/LoggedOutputSteps.h"
#include "support/LoggedReplaceSteps.h"
#include "support/Peers.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingSoundPlayer.h"
#include "support/TestClient.h"
#include "support/TestEnvironment.h"
#include "support/TestProfile.h"
#include "transfers/DownloadRecord.h"
#include "transfers/TransferEndings.h"
#include "transfers/UsersFiles.h"

namespace {

// Set for the child: the step after which it kills itself (none when negative), and the folder
// holding its data and download folders.
constexpr char kKillAfter[] = "GLEANER_TEST_KILL_AFTER";
constexpr char kRunFolder[] = "GLEANER_TEST_RUN_FOLDER";
constexpr int kWaitMs = 10000;
constexpr int kSize = 64 * 1024;

QByteArray Data() {
    QByteArray bytes(kSize, '\0');
    for (qsizetype i = 0; i < kSize; ++i) {
        bytes[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
    }
    return bytes;
}

void Say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// A DCC sender on 127.0.0.1 that sends the file from where the client asks.
class Sender {
public:
    Sender() { listening = server.listen(QHostAddress::LocalHost, 0); }
    // Sends everything from the position once the client connects.
    bool SendFrom(qint64 position) {
        if (!WaitUntil([this] { return server.hasPendingConnections(); }, kWaitMs)) {
            return false;
        }
        peer = server.nextPendingConnection();
        peer->write(Data().mid(position));
        return true;
    }
    bool listening = false;
    QTcpServer server;
    QTcpSocket* peer = nullptr;
};

// The child's download: a client on the folders, asking XDCC|Bot for big.bin, which the sender
// sends; it kills itself right after the step numbered killAfter. Returns what went wrong, or
// nothing once the download has ended (arrived or failed: the output says which).
QString ChildDownload(const QString& runFolder, int killAfter) {
    auto journal = std::make_shared<StepLog>();
    journal->afterStep = [journal = journal.get(), killAfter](int step) {
        if (step == killAfter) {
            std::fprintf(stderr, "killed after step %d: %s\n", step,
                         journal->Log().last().toLocal8Bit().constData());
            std::fflush(stderr);
            std::raise(SIGKILL);
        }
    };
    ManualClock clock;
    PumpingNotifier notifier;
    RecordingSoundPlayer sounds;
    TestEnvironment environment(
        clock, notifier, sounds,
        {.dataFolder = runFolder + "/data",
         .downloadFolder = runFolder + "/downloads",
         .sockets = TestEnvironment::Sockets::ScriptedServer,
         .transferWrites = WriteMode::Background,
         .fileSteps = {std::make_shared<LoggedOutputSteps>(journal),
                       std::make_shared<LoggedReplaceSteps>(runFolder + "/data", journal)}});
    Client client(environment.Build());
    StartUpWithoutVersionCheck(client);
    ApplyTestProfile(client, TestProfile{});
    client.general.Settings.dccresume = 1;
    QObject::connect(&client.endings, &TransferEndings::TransferEnded,
                     [](const TransferOutcome& outcome) {
                         Say(outcome.What == TransferOutcome::Kind::Arrived
                                 ? QStringLiteral("outcome: arrived")
                                 : "outcome: ended, " + outcome.Reason);
                     });
    client.link.ConnectButtonClick();
    environment.server->Open();
    client.dispatcher.DispatchServerLine(":irc.test 001 Tester :Welcome");
    client.dispatcher.DispatchServerLine(":irc.test 353 Tester = #lab :XDCC|Bot");
    AskForPack(client, "XDCC|Bot");
    environment.server->TakeSentLines();

    Sender sender;
    if (!sender.listening) {
        return "the sender cannot listen";
    }
    const QString port = QString::number(sender.server.serverPort());
    const auto fromBot = [&](const QString& ctcp) {
        client.dispatcher.DispatchServerLine(":XDCC|Bot!~bot@127.0.0.1 PRIVMSG Tester :" + C1 +
                                             ctcp + C1);
    };
    fromBot("DCC SEND big.bin 2130706433 " + port + " " + QString::number(kSize));
    qint64 position = 0;
    for (const QString& line : environment.server->TakeSentLines()) {
        if (line.contains("DCC RESUME big.bin " + port + " ")) {
            position = line.section(' ', 6, 6).remove(QChar(1)).toLongLong();
            fromBot("DCC ACCEPT big.bin " + port + " " + QString::number(position));
        }
    }
    Say("from " + QString::number(position));
    if (!sender.SendFrom(position)) {
        return "the client never connected";
    }
    Transfer& transfer = client.transfers.TransferAt(TransferTable::kFirstSlot);
    bool ended = false;
    QObject::connect(&client.endings, &TransferEndings::TransferEnded,
                     [&ended](const TransferOutcome&) { ended = true; });
    WaitUntil([&] { return ended || transfer.Phase() == TransferPhase::Complete; }, kWaitMs);
    // The wait after the last block, which the manual clock would never end.
    transfer.FinishWaitTick();
    if (!WaitUntil([&] { return ended; }, kWaitMs)) {
        return "the download never ended";
    }
    for (const QString& line : client.view.LogList.Items()) {
        Say(line.mid(6));
    }
    return {};
}

TEST(KilledAfterEachStep, DISABLED_ChildDownload) {
    const char* killAfter = std::getenv(kKillAfter);
    const char* runFolder = std::getenv(kRunFolder);
    ASSERT_TRUE(killAfter && runFolder) << "run by the test below";
    const QString failure = ChildDownload(QString::fromLocal8Bit(runFolder), std::atoi(killAfter));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// The user's folders: a file of theirs and a download finished earlier, which the record holds.
class RunFolder {
public:
    RunFolder() {
        QDir().mkpath(DataFolder());
        QDir().mkpath(Downloads());
        Write("notes.txt", kUsersNotes);
        Write("done.bin", kUsersFinishedFile);
        BackgroundPools pools;
        DownloadRecord record(DataFolder(), WriteMode::Inline, pools);
        record.Began({Path("done.bin"), "XDCC|Bot", "done.bin", kUsersFinishedFile.size(), false});
        record.Finished(Path("done.bin"));
    }
    QString DataFolder() const { return dir.filePath("data"); }
    QString Downloads() const { return dir.filePath("downloads"); }
    QString Path(const QString& name) const { return Downloads() + "/" + name; }
    void Write(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The child's run on these folders: its output, and whether it was killed.
    struct Run {
        QString output;
        bool killed = false;
        bool exitedWell = false;
    };
    Run RunChild(int killAfter) const {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kKillAfter, QString::number(killAfter));
        environment.insert(kRunFolder, dir.path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=KilledAfterEachStep.DISABLED_ChildDownload",
                     "--gtest_also_run_disabled_tests"});
        if (!child.waitForFinished(3 * kWaitMs)) {
            child.kill();
            child.waitForFinished(kWaitMs);
            return {"(did not end in time) " + child.readAll(), false, false};
        }
        const bool killed = child.exitStatus() == QProcess::CrashExit;
        return {QString::fromLocal8Bit(child.readAll()), killed, !killed && child.exitCode() == 0};
    }
    // What must hold after any run, killed or not: the user's files as they were, and the
    // record read whole with the finished file in it.
    void ExpectTheUsersFilesAndTheRecordWhole() const {
        EXPECT_EQ(ReadBytes(Path("notes.txt")), kUsersNotes);
        EXPECT_EQ(ReadBytes(Path("done.bin")), kUsersFinishedFile);
        BackgroundPools pools;
        const DownloadRecord reread(DataFolder(), WriteMode::Inline, pools);
        const QString error = reread.Error();
        EXPECT_TRUE(error.isEmpty() || error.endsWith(".bak is used")) << error.toStdString();
        const DownloadEntry* finished = reread.FindByPath(Path("done.bin"));
        ASSERT_NE(finished, nullptr) << "the finished file is still known";
        EXPECT_TRUE(finished->Finished);
    }
    // The download the second run ended with: big.bin resumed, or a fresh file beside what the
    // killed run left.
    QByteArray Downloaded() const {
        const QString fresh = Path("duplicate_1_of_big.bin");
        return QFile::exists(fresh) ? ReadBytes(fresh) : ReadBytes(Path("big.bin"));
    }

    QTemporaryDir dir;
};

bool Succeeded(const QString& output) {
    return output.contains("Successfully downloaded") || output.contains("outcome: arrived");
}

TEST(KilledAfterEachStep, TheRecordAndTheUsersFilesStayWholeAndASecondRunEndsTheDownload) {
    constexpr int kMostSteps = 100;
    int killedRuns = 0;
    for (int killAfter = 0; killAfter < kMostSteps; ++killAfter) {
        SCOPED_TRACE(killAfter);
        const RunFolder folder;
        const RunFolder::Run first = folder.RunChild(killAfter);
        SCOPED_TRACE(first.output.toStdString());
        if (!first.killed) {
            // Past the last step: the download ran to its end.
            EXPECT_TRUE(first.exitedWell);
            EXPECT_TRUE(Succeeded(first.output));
            EXPECT_EQ(ReadBytes(folder.Path("big.bin")), Data());
            folder.ExpectTheUsersFilesAndTheRecordWhole();
            break;
        }
        ++killedRuns;
        EXPECT_FALSE(Succeeded(first.output));
        folder.ExpectTheUsersFilesAndTheRecordWhole();

        const RunFolder::Run second = folder.RunChild(-1);
        SCOPED_TRACE(second.output.toStdString());
        EXPECT_TRUE(second.exitedWell);
        EXPECT_TRUE(Succeeded(second.output));
        EXPECT_EQ(folder.Downloaded(), Data());
        folder.ExpectTheUsersFilesAndTheRecordWhole();
    }
    // At least the file's creation, a write, its flush and close, and the record's seven steps
    // at the start and at the end.
    EXPECT_GE(killedRuns, 18);
    EXPECT_LT(killedRuns, kMostSteps) << "the download ended";
}

}  // namespace
