// One program per data folder: the first client holds the folder's lock and writes the record of
// downloads and the requests under way; a second on that folder writes nothing there, says who
// holds it, and hands its links to the holder. A lock left by a program that died is taken over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>

#include "client/DataFolderLock.h"
#include "support/TestClient.h"

namespace {

// A second client on the first one's data folder.
struct SecondClient {
    explicit SecondClient(const QString& dataFolder)
        : environment(clock, notifier, sounds,
                      {.dataFolder = dataFolder,
                       .sockets = TestEnvironment::Sockets::Scripted,
                       .transferWrites = WriteMode::Inline}),
          client(environment.Build()) {}
    ManualClock clock;
    RecordingNotifier notifier;
    RecordingSoundPlayer sounds;
    TestEnvironment environment;
    Client client;
};

QString InUseBy(const QString& folder, qint64 pid) {
    return QStringLiteral("The data folder %1 is in use by another Gleaner (pid %2)")
        .arg(folder)
        .arg(pid);
}

// The hand-over runs beside the event loop that the holder's listener needs.
int HandOverBeside(const DataFolderLock& lock, const QStringList& links, QStringList* said) {
    auto handed = std::async(std::launch::async, [&lock, links, said] {
        return HandOverToHolder(lock, links, [said](const QString& text) { *said << text; });
    });
    while (handed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return handed.get();
}

}  // namespace

TEST(DataFolderLock, TheSecondClientOnAFolderWritesNoRecord) {
    TestClient first;
    const QString folder = first.dataDir.path();
    const QString record = first.dataDir.filePath("downloads.json");
    ASSERT_TRUE(first->folderLock.Held());
    first->downloads.Began({"/downloads/first", "XDCC|Bot", "a", 1024, false});
    const QByteArray written = ReadBytes(record);
    ASSERT_TRUE(written.contains("/downloads/first"));

    {
        SecondClient second(folder);
        EXPECT_FALSE(second.client.folderLock.Held());
        EXPECT_TRUE(second.client.folderLock.HeldElsewhere());
        EXPECT_EQ(second.client.folderLock.InUse(), InUseBy(folder, ::getpid()));
        StartUpWithoutVersionCheck(second.client);
        const QStringList log = second.client.view.LogList.Items();
        EXPECT_TRUE(
            log.filter(InUseBy(folder, ::getpid()) + "; downloads are not recorded").size() == 1)
            << log.join('\n').toStdString();
        second.client.downloads.Began({"/downloads/second", "XDCC|Bot", "b", 1024, false});
        second.client.downloads.Forget("/downloads/first");
        second.client.keptRequests.Keep({.Server = "irc.test",
                                         .Bot = "XDCC|Bot",
                                         .UserHost = "~bot@127.0.0.1",
                                         .PackNumber = 1,
                                         .Name = "b",
                                         .Asked = {}});
        EXPECT_EQ(ReadBytes(record), written);
        EXPECT_FALSE(QFile::exists(record + ".bak"));
        EXPECT_FALSE(QFile::exists(first.dataDir.filePath("requests.json")))
            << "nor the requests under way";
    }

    first->downloads.Finished("/downloads/first");
    EXPECT_TRUE(ReadBytes(record).contains("/downloads/first")) << "still the first's to write";
    first.client.reset();
    SecondClient next(folder);
    EXPECT_TRUE(next.client.folderLock.Held()) << "the first let go";
    EXPECT_NE(next.client.downloads.FindByPath("/downloads/first"), nullptr);
}

// A program that died leaves its lock file behind: the next start takes it over.
TEST(DataFolderLock, TheLockOfAProgramThatDiedIsTakenOver) {
    QTemporaryDir folder;
    const QString path = DataFolderLock::LockPath(folder.path());
    QByteArray ours;
    {
        const DataFolderLock lock(folder.path());
        ASSERT_TRUE(lock.Held());
        ours = ReadBytes(path);
    }
    ASSERT_FALSE(QFile::exists(path)) << "let go when gone";
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    // The same lock file, as written by the program that has since ended.
    QFile left(path);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray::number(deadPid) + ours.mid(ours.indexOf('\n')));
    left.close();

    const DataFolderLock taken(folder.path());
    EXPECT_TRUE(taken.Held()) << taken.InUse().toStdString();
    EXPECT_TRUE(taken.InUse().isEmpty());
    EXPECT_TRUE(ReadBytes(path).startsWith(QByteArray::number(::getpid()) + '\n'));
}

// A folder that cannot hold a lock file is held by nobody else: the program runs on, writing no
// record, and says why.
TEST(DataFolderLock, AFolderThatCannotBeLockedIsNotHeldElsewhere) {
    QTemporaryDir parent;
    const QString notAFolder = parent.filePath("file");
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const DataFolderLock lock(notAFolder);
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(lock.HeldElsewhere());
    EXPECT_EQ(lock.InUse(), "The data folder " + notAFolder + " cannot be locked");
}

// A start on a held folder gives its links to the holder, which comes forward; with none it only
// comes forward. Where the holder takes no links the start says who holds the folder.
TEST(DataFolderLock, AStartOnAHeldFolderHandsItsLinksToTheHolder) {
    TestClient first;
    const QString folder = first.dataDir.path();
    const DataFolderLock second(folder);
    ASSERT_FALSE(second.Held());
    const QStringList links = {"xdcc://irc.test/#lab/XDCC|Bot/#1"};
    QStringList said;
    EXPECT_EQ(HandOverBeside(second, links, &said), 2) << "nobody listens yet";
    EXPECT_EQ(said, QStringList{InUseBy(folder, ::getpid())});

    QString error;
    ASSERT_TRUE(first->linkHandoff.Listen(folder, &error)) << error.toStdString();
    QSignalSpy called(&first->linkHandoff, &LinkHandoff::Called);
    QSignalSpy received(&first->linkHandoff, &LinkHandoff::LinkReceived);
    for (const QStringList& handed : {links, QStringList()}) {
        SCOPED_TRACE(handed.size());
        called.clear();
        received.clear();
        said.clear();
        EXPECT_EQ(HandOverBeside(second, handed, &said), 0);
        EXPECT_TRUE(said.isEmpty());
        QTRY_COMPARE(called.size(), 1);
        QTRY_COMPARE(received.size(), handed.size());
        if (!handed.isEmpty()) {
            EXPECT_EQ(received.at(0).at(0).toString(), handed.at(0));
        }
    }
}
