#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "transfers/DccOffers.h"
#include "transfers/TransferFixture.h"

namespace {

using DccOffers = TransferFixture;

TEST_F(DccOffers, AKnownBotsOfferTakesSlotTenAndConnects) {
    Offer("file.zip", 1024, 5000, "3232235777");
    const TransferSlot& slot = Slot().Slot;
    EXPECT_TRUE(slot.InUse);
    EXPECT_EQ(slot.Nick, "XDCC|Bot");
    EXPECT_EQ(slot.Address, "192.168.1.1");
    EXPECT_EQ(slot.Port, 5000);
    EXPECT_EQ(slot.FileSize, 1024);
    EXPECT_EQ(slot.Position, 0);
    EXPECT_EQ(slot.PackIndex, 1) << "the pack requested from the bot";
    EXPECT_EQ(slot.PackName, Pack(1).Description);
    EXPECT_EQ(slot.QueueRow, Pack(1).QueueRow);
    EXPECT_EQ(Slot().View.Caption.Text(), "0% file.zip (1 K)");
    EXPECT_EQ(Slot().View.StatusBar1.Text(), "Requesting connection...");
    EXPECT_EQ(Slot().View.Tag, "10");
    EXPECT_TRUE(Slot().View.Visible());
    ASSERT_EQ(client.transferSockets.size(), 1u);
    EXPECT_EQ(DataSocket().State(), TcpSocket::sckConnecting);
    EXPECT_EQ(DataSocket().RemoteHost, "192.168.1.1");
    EXPECT_EQ(DataSocket().RemotePort, 5000);
    EXPECT_TRUE(Slot().ReceiveTimeoutTimer().isActive());

    Offer("second.zip", 5'000'000'000);
    EXPECT_EQ(Slot(11).Slot.FileSize, 5'000'000'000) << "sizes above 4 GiB are kept exactly";
    EXPECT_EQ(Slot(11).View.Caption.Text(), "0% second.zip (5000.00 MB)");
}

TEST_F(DccOffers, SendersOtherThanKnownBotsAndChatsAreRefused) {
    const struct {
        QString line;
        QString log;
    } cases[] = {
        {":Stranger!~u@h PRIVMSG Tester :\x01"
         "DCC SEND file.zip 2130706433 5000 1024\x01",
         "Unauthorised DCC send detected from Stranger"},
        {":Stranger!~u@h PRIVMSG Tester :\x01"
         "DCC CHAT chat 2130706433 5000\x01",
         "Unauthorised DCC send detected from Stranger"},
        {":XDCC|Bot!~b@h PRIVMSG Tester :\x01"
         "DCC CHAT chat 2130706433 5000\x01",
         "Unauthorised DCC chat detected from XDCC|Bot"},
        {":xdcc|bot!~b@h PRIVMSG Tester :\x01"
         "DCC TSEND file.zip 2130706433 5000 1\x01",
         "DCC Error from xdcc|bot"},
        {"XDCC|Bot PRIVMSG Tester :\x01"
         "DCC SEND file.zip 2130706433 5000 1024\x01",
         "Unauthorised DCC send detected from "},
    };
    for (const auto& c : cases) {
        client.Feed(c.line);
        EXPECT_EQ(LastLog(), c.log) << c.line;
        EXPECT_FALSE(Slot().Slot.InUse) << c.line;
    }
    client.Feed(cases[4].line);
    const QStringList log = client.LogMessages();
    EXPECT_EQ(log.at(log.size() - 2), "Error in RequestSend - () \"the line names no sender\"");
    EXPECT_TRUE(client.transferSockets.empty());
}

TEST_F(DccOffers, TheOfferedWordsAreReadAsTheBotWroteThem) {
    Offer("empty.bin", 0);
    EXPECT_EQ(Slot(10).Slot.FileSize, 1) << "a size of 0 is stored as 1";
    Offer("x", 10, 5000, "(3232235777)");
    EXPECT_EQ(Slot(11).Slot.Address, "192.168.1.1");
    Offer("q", 10, 5000, "1.2.3.4");
    EXPECT_EQ(Slot(12).Slot.Address, "0.0.0.1.2") << "a dotted address is not understood";
    EXPECT_EQ(Slot(12).View.InfoCPS.Text(), "Bad Details!");
    EXPECT_EQ(Slot(12).View.InfoTimeRemaining.Text(), "Bad Details!");
    EXPECT_EQ(Slot(12).View.InfoReceivedBytes.Text(), "Bad Details!");
    EXPECT_TRUE(Slot(12).Slot.InUse) << "the slot stays taken";
    Ctcp("DCC SEND C:\\temp\\a*b?.zip 2130706433 4999.5 10");
    EXPECT_EQ(Slot(13).Slot.FileName, "a_b_.zip");
    EXPECT_EQ(Slot(13).Slot.Port, 5000) << "halves round to even";
}

TEST_F(DccOffers, RelayForwardsTheOfferAndTakesNoSlot) {
    client->general.Settings.dccrelay = 1;
    client->general.Settings.dccrelaynick = "Friend";
    Ctcp("DCC SEND a/b.zip 3232235777 5000 1024");
    EXPECT_EQ(client.TakeSent(), (QStringList{"PRIVMSG Friend :\x01"
                                              "DCC SEND a_b.zip 3232235777 5000 1024\x01",
                                              "notice Friend :DCC relaying from XDCC|Bot"}));
    EXPECT_EQ(LastLog(), "a_b.zip from XDCC|Bot auto-forwarded to Friend");
    EXPECT_FALSE(Slot().Slot.InUse);
}

TEST_F(DccOffers, APartialFileIsResumedOnlyWhenTheBotAcceptsExactly) {
    client->general.Settings.dccresume = 1;
    WriteFile("file.zip", Pattern(600));
    Offer("file.zip", 1024);
    EXPECT_EQ(LastLog(), "Requesting resume of file.zip");
    EXPECT_EQ(client.TakeSent(), QStringList{"PRIVMSG XDCC|Bot :\x01"
                                             "DCC RESUME file.zip 5000 600\x01"});
    EXPECT_TRUE(Slot().Slot.Resuming);
    EXPECT_EQ(Slot().Slot.Position, 600);
    EXPECT_FALSE(Slot().View.Visible()) << "no window before the bot accepts";
    EXPECT_TRUE(client.transferSockets.empty());

    for (const QString wrong : {"DCC ACCEPT file.zip 5001 600", "DCC ACCEPT File.zip 5000 600"}) {
        Ctcp(wrong);
    }
    Ctcp("DCC ACCEPT file.zip 5000 600", "xdcc|bot");
    EXPECT_TRUE(client.transferSockets.empty()) << "nick, name and port must match exactly";

    Ctcp("DCC ACCEPT file.zip 5000 600");
    EXPECT_TRUE(Slot().View.Visible());
    ASSERT_EQ(client.transferSockets.size(), 1u);
    EXPECT_EQ(DataSocket().State(), TcpSocket::sckConnecting);
    Ctcp("DCC ACCEPT file.zip 5000 600");
    EXPECT_EQ(DataSocket().connectCalls, 1) << "a slot already connecting is left alone";
    EXPECT_NE(Slot().View.InfoCPS.Text(), "Bad Details!");

    DataSocket().Open();
    EXPECT_EQ(Slot().Slot.FileName, "file.zip") << "a resumed file keeps its name";
    EXPECT_TRUE(Slot().View.StatusBar1.Text().startsWith("Download from XDCC|Bot resumed at "));
}

TEST_F(DccOffers, AFileAsLongAsTheOfferIsNeverOverwritten) {
    client->general.Settings.dccresume = 1;
    WriteFile("FILE.zip", Pattern(1024));
    Offer("file.zip", 1024);
    EXPECT_TRUE(client.TakeSent().isEmpty()) << "no resume request";
    EXPECT_FALSE(Slot().Slot.Resuming);
    DataSocket().Open();
    EXPECT_EQ(Slot().Slot.FileName, "duplicate_1_of_file.zip");
    EXPECT_EQ(Slot().View.Caption.Text(), "0% duplicate_1_of_file.zip (1 K)");
    EXPECT_TRUE(Slot().View.StatusBar1.Text().startsWith("Download from XDCC|Bot initiated at "));
    DataSocket().Receive("new");
    EXPECT_EQ(ReadFile("FILE.zip"), Pattern(1024));
    EXPECT_EQ(ReadFile("duplicate_1_of_file.zip"), "new");
}

TEST_F(DccOffers, TheDiskSpaceWarningShowsTheLatestOfferAndStopsNothing) {
    QSignalSpy shown(&client->diskSpace, &DiskSpaceWarning::ShowRequested);
    Offer("small.bin", 1000);
    EXPECT_EQ(shown.count(), 0);
    Offer("huge.bin", 4'000'000'000'000'000'000);
    Offer("huger.bin", 5'000'000'000'000'000'000);
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(client->diskSpace.Label1.Text(),
              "Total size of all files being downloaded: 9000000000000.00 MB");
    EXPECT_TRUE(client->diskSpace.Label2.Text().startsWith("Hard disk space available: "));
    EXPECT_TRUE(Slot(12).View.Visible());
    EXPECT_EQ(client.transferSockets.back()->State(), TcpSocket::sckConnecting);
    client->diskSpace.OKButtonClick();
    EXPECT_FALSE(client->diskSpace.Visible());
}

TEST(NumberToDottedAddress, ReadsTheNumberInEachForm) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"3232235777", "192.168.1.1"},
        {"(3232235777)", "192.168.1.1"},
        {"2130706433\x01", "127.0.0.1"},
        {"1.2.3.4", "0.0.0.1.2"},
        {"abc", "0.0.0.0"},
    };
    for (const auto& [text, dotted] : cases) {
        EXPECT_EQ(NumberToDottedAddress(text), dotted) << text;
    }
}

// Whatever the bot names, nothing is written outside the download folder.
class HostileNames : public TransferFixture {
protected:
    HostileNames() {
        const QString downloads = jail.filePath("downloads");
        QDir().mkpath(downloads);
        client->general.Settings.path = downloads + "/";
        QDir().mkpath(jail.filePath("other"));
    }
    // Every file under the jail that is not in the download folder itself.
    QStringList FilesOutside() {
        QStringList outside;
        QDirIterator it(jail.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).absolutePath() != jail.filePath("downloads")) {
                outside << path;
            }
        }
        return outside;
    }
    QTemporaryDir jail;
};

TEST_F(HostileNames, NoOfferedNameWritesOutsideTheDownloadFolder) {
    const QString names[] = {
        "/etc/passwd",
        jail.filePath("other/x.bin"),
        "../other/y.bin",
        "..\\other\\z.bin",
        "C:\\..\\..\\w.bin",
        "..",
        ".",
        QStringLiteral("ctl\x01\x1f.bin"),
        QString(300, QLatin1Char('a')) + ".bin",
    };
    for (const QString& name : names) {
        Offer(name, 4);
        DataSocket().Open();
        DataSocket().Receive("data");
    }
    EXPECT_EQ(FilesOutside(), QStringList{});
    EXPECT_EQ(FolderEntries().size(), std::size(names)) << FolderEntries().join("\n").toStdString();
    for (const QString& entry : FolderEntries()) {
        EXPECT_LE(entry.toUtf8().size(), 255);
        EXPECT_EQ(ReadFile(entry), "data") << entry;
    }
}

TEST_F(HostileNames, ALinkInTheDownloadFolderIsNotFollowed) {
    client->general.Settings.dccresume = 1;
    const QString target = jail.filePath("other/secret");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    ASSERT_TRUE(QFile::link(target, Folder() + "evil.bin"));
    Offer("evil.bin", 1024);
    Ctcp("DCC ACCEPT evil.bin 5000 4");
    DataSocket().Open();
    DataSocket().Receive("overwritten");
    EXPECT_EQ(LastLog(), "Error writing evil.bin: the name leads outside the download folder");
    EXPECT_FALSE(Slot().Slot.InUse);
    EXPECT_EQ(DataSocket().State(), TcpSocket::sckClosed);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep");
}

TEST_F(DccOffers, AnUnwritableFolderEndsThatTransferAlone) {
    Offer("good.bin", 1024);
    ScriptedSocket& good = DataSocket();
    good.Open();
    client->general.Settings.path = Folder() + "missing/";
    Offer("bad.bin", 1024);
    DataSocket().Open();
    EXPECT_TRUE(LastLog().startsWith("Error writing bad.bin: ")) << LastLog();
    EXPECT_FALSE(Slot(11).Slot.InUse);
    EXPECT_FALSE(Slot(11).View.Visible());
    EXPECT_EQ(DataSocket().State(), TcpSocket::sckClosed);

    good.Receive("still going");
    EXPECT_TRUE(Slot(10).Slot.InUse);
    EXPECT_EQ(Slot(10).Slot.Position, 11);
}

}  // namespace
