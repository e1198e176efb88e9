/*
 * Feeds DCC offers to a client with scripted sockets and checks what follows: the slot taken, its
 * window, the log, the lines sent and the files written. An offer that is taken either connects
 * out, waits for the bot to accept a resume, or listens for a passive bot; Open or PeerConnects
 * then starts the transfer and Receive brings its bytes. Slots count from 10, and StopTransfer
 * frees one so that the next offer can use it again. HostileNames runs the same path with its
 * download folder inside a jail directory, to see whether a name can write beside it.
 */
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <limits>

#include "transfers/DccLine.h"
#include "transfers/DccOffers.h"
#include "transfers/TransferFixture.h"

namespace {

using DccOffers = TransferFixture;

TEST_F(DccOffers, AKnownBotsOfferTakesSlotTenAndConnects) {
    // 3232235777 is 192 * 2^24 + 168 * 2^16 + 1 * 2^8 + 1, so both the record and the socket must
    // show 192.168.1.1.
    Offer("file.zip", 1024, 5000, "3232235777");
    const TransferRecord& slot = Slot().Record();
    EXPECT_TRUE(slot.InUse);
    EXPECT_EQ(slot.Nick, "XDCC|Bot");
    EXPECT_EQ(slot.Address, "192.168.1.1");
    EXPECT_EQ(slot.Port, 5000);
    EXPECT_EQ(slot.FileSize, 1024);
    EXPECT_EQ(slot.Position, 0);
    // The offer's line carries no pack number; index, description and queue row have to come from
    // the request to this bot.
    EXPECT_EQ(slot.PackIndex, 1) << "the pack requested from the bot";
    EXPECT_EQ(slot.PackName, Pack(1).Description);
    EXPECT_EQ(slot.QueueRow, Pack(1).QueueRow);
    EXPECT_EQ(Slot().View().Caption.Text(), "0% file.zip (1 K)");
    EXPECT_EQ(Slot().View().StatusBar1.Text(), "Requesting connection...");
    EXPECT_EQ(Slot().View().Tag, "10");
    EXPECT_TRUE(Slot().View().Visible());
    ASSERT_EQ(client.transferSockets.size(), 1u);
    EXPECT_EQ(DataSocket().State(), TcpSocket::sckConnecting);
    EXPECT_EQ(DataSocket().RemoteHost, "192.168.1.1");
    EXPECT_EQ(DataSocket().RemotePort, 5000);
    EXPECT_TRUE(Slot().ReceiveTimeoutTimer().isActive());

    // 5,000,000,000 is above 2^32 and would become 705,032,704 if 32 bits held it anywhere on the
    // way. The first transfer is still live, so this one takes slot 11.
    Offer("second.zip", 5'000'000'000);
    EXPECT_EQ(Slot(11).Record().FileSize, 5'000'000'000) << "sizes above 4 GiB are kept exactly";
    EXPECT_EQ(Slot(11).View().Caption.Text(), "0% second.zip (5000.00 MB)");
}

TEST_F(DccOffers, SendersOtherThanKnownBotsAndChatsAreRefused) {
    const struct {
        QString line;
        QString log;
    } cases[] = {
        {":Stranger!~u@h PRIVMSG Tester :\x01"
         "DCC SEND file.zip 2130706433 5000 1024\x01",
         "Unrequested DCC offer of file.zip from Stranger"},
        {":Stranger!~u@h PRIVMSG Tester :\x01"
         "DCC CHAT chat 2130706433 5000\x01",
         "Unauthorised DCC send detected from Stranger"},
        {":XDCC|Bot!~bot@127.0.0.1 PRIVMSG Tester :\x01"
         "DCC CHAT chat 2130706433 5000\x01",
         "Unauthorised DCC chat detected from XDCC|Bot"},
        {":xdcc|bot!~bot@127.0.0.1 PRIVMSG Tester :\x01"
         "DCC TSEND file.zip 2130706433 5000 1\x01",
         "DCC Error from xdcc|bot"},
        // Another holder of the bot's nick, after the bot left.
        {":XDCC|Bot!~evil@203.0.113.66 PRIVMSG Tester :\x01"
         "DCC SEND file.zip 2130706433 5000 1024\x01",
         "Unrequested DCC offer of file.zip from XDCC|Bot"},
        {":XDCC|Bot!~evil@203.0.113.66 PRIVMSG Tester :\x01"
         "DCC SEND file.zip 0 5000 1024 7\x01",
         "Unrequested DCC offer of file.zip from XDCC|Bot"},
        {"XDCC|Bot PRIVMSG Tester :\x01"
         "DCC SEND file.zip 2130706433 5000 1024\x01",
         "Unauthorised DCC send detected from "},
    };
    for (const auto& c : cases) {
        client.Feed(c.line);
        EXPECT_EQ(LastLog(), c.log) << c.line;
        EXPECT_FALSE(Slot().Record().InUse) << c.line;
    }
    // Case 6 has no leading colon, so no sender can be read from it. It logs two messages and the
    // loop saw the last one; it is fed again to look at the one before.
    client.Feed(cases[6].line);
    const QStringList log = client.LogMessages();
    EXPECT_EQ(log.at(log.size() - 2), "Error in RequestSend - () \"the line names no sender\"");
    EXPECT_TRUE(client.transferSockets.empty());
}

// The words are read as DCC lines are written, not split blindly: a line that cannot be an
// offer is refused before it takes a slot.
TEST_F(DccOffers, TheOfferedWordsAreReadAsTheBotWroteThem) {
    Offer("empty.bin", 0);
    EXPECT_EQ(LastLog(),
              "Error in RequestSend - (empty.bin) \"the size 0 is not a whole number "
              "above 0\"");
    EXPECT_FALSE(Taken(10)) << "a size of 0 is no offer";
    // The refused offer used up no number, so this one gets slot 10 and the next 11.
    Offer("x", 10, 5000, "(3232235777)");
    EXPECT_EQ(Slot(10).Record().Address, "192.168.1.1");
    Offer("q", 10, 5000, "1.2.3.4");
    EXPECT_EQ(Slot(11).Record().Address, "1.2.3.4") << "a dotted address is understood";
    EXPECT_NE(Slot(11).View().InfoCPS.Text(), "Bad Details!");
    EXPECT_EQ(client.transferSockets.back()->RemoteHost, "1.2.3.4");
    // The name is cut after the last backslash, and * and ? each become an underscore, which gives
    // a_b_.zip. The refusal already shows that name, though the line fails on its port.
    Ctcp("DCC SEND C:\\temp\\a*b?.zip 2130706433 4999.5 10");
    EXPECT_EQ(LastLog(),
              "Error in RequestSend - (a_b_.zip) \"the port 4999.5 is not a number "
              "from 1 to 65535\"");
    EXPECT_FALSE(Taken(12)) << "a port is a whole number";
    Ctcp("DCC SEND C:\\temp\\a*b?.zip 2130706433 5000 10");
    EXPECT_EQ(Slot(12).Record().FileName, "a_b_.zip");
    EXPECT_EQ(Slot(12).Record().Port, 5000);
}

TEST_F(DccOffers, RelayForwardsTheOfferAndTakesNoSlot) {
    // With the relay on, the offer is passed to another nick instead of being taken. The slash in
    // the name becomes an underscore, while address, port and size stay as the bot wrote them, so
    // they still point at the bot.
    client->general.Settings.dccrelay = 1;
    client->general.Settings.dccrelaynick = "Friend";
    Ctcp("DCC SEND a/b.zip 3232235777 5000 1024");
    EXPECT_EQ(client.TakeSentOnceTheBucketEmpties(),
              (QStringList{"PRIVMSG Friend :\x01"
                           "DCC SEND a_b.zip 3232235777 5000 1024\x01",
                           "notice Friend :DCC relaying from XDCC|Bot"}));
    EXPECT_EQ(LastLog(), "a_b.zip from XDCC|Bot auto-forwarded to Friend");
    EXPECT_FALSE(Slot().Record().InUse);
}

TEST_F(DccOffers, APartialFileIsResumedOnlyWhenTheBotAcceptsExactly) {
    client->general.Settings.dccresume = 1;
    // 600 of 1024 bytes are on disk, so the request asks to go on at 600. Position is set at once,
    // but no socket is made before the bot has agreed: until then it would send from byte 0.
    UnfinishedEarlier("file.zip", Pattern(600), 1024);
    Offer("file.zip", 1024);
    EXPECT_EQ(LastLog(), "Requesting resume of file.zip");
    EXPECT_EQ(client.TakeSentOnceTheBucketEmpties(),
              QStringList{"PRIVMSG XDCC|Bot :\x01"
                          "DCC RESUME file.zip 5000 600\x01"});
    EXPECT_TRUE(Slot().Record().Resuming);
    EXPECT_EQ(Slot().Record().Position, 600);
    EXPECT_TRUE(Slot().View().Visible()) << "the window shows the wait for the bot's answer";
    EXPECT_TRUE(Slot().ReceiveTimeoutTimer().isActive()) << "a bot that never answers times out";
    EXPECT_TRUE(client.transferSockets.empty());

    // Each of these answers is wrong in one part: the port 5001, then the capital F in the name.
    // The answer after the loop is wrong only in the case of the nick.
    for (const QString wrong : {"DCC ACCEPT file.zip 5001 600", "DCC ACCEPT File.zip 5000 600"}) {
        Ctcp(wrong);
    }
    Ctcp("DCC ACCEPT file.zip 5000 600", "xdcc|bot");
    EXPECT_TRUE(client.transferSockets.empty()) << "nick, name and port must match exactly";

    Ctcp("DCC ACCEPT file.zip 5000 600");
    EXPECT_TRUE(Slot().View().Visible());
    ASSERT_EQ(client.transferSockets.size(), 1u);
    EXPECT_EQ(DataSocket().State(), TcpSocket::sckConnecting);
    // The slot no longer waits for an ACCEPT, so the repeated one must change nothing; a second
    // connect would disturb the connection being made.
    Ctcp("DCC ACCEPT file.zip 5000 600");
    EXPECT_EQ(DataSocket().connectCalls, 1) << "a transfer already connecting is left alone";
    EXPECT_NE(Slot().View().InfoCPS.Text(), "Bad Details!");

    DataSocket().Open();
    EXPECT_EQ(Slot().Record().FileName, "file.zip") << "a resumed file keeps its name";
    EXPECT_TRUE(Slot().View().StatusBar1.Text().startsWith("Download from XDCC|Bot resumed at "));
}

// Names as bots write them, percent signs and all, go back in the resume request unchanged.
TEST_F(DccOffers, TheResumeRequestNamesTheFileAsOffered) {
    client->general.Settings.dccresume = 1;
    // Each name breaks under a different mistake: "x%2Cy.zip" would turn into "x,y.zip" if it were
    // percent-decoded, and "%1%2%3.bin" would lose its markers if it were used as a pattern for
    // QString::arg.
    for (const QString name : {"x%2Cy.zip", "%1%2%3.bin", "50%_done.bin"}) {
        SCOPED_TRACE(name.toStdString());
        UnfinishedEarlier(name, Pattern(600), 1024);
        Ctcp("DCC SEND " + name + " 2130706433 5000 1024");
        EXPECT_EQ(client.TakeSentOnceTheBucketEmpties(), QStringList{"PRIVMSG XDCC|Bot :\x01"
                                                                     "DCC RESUME " +
                                                                     name + " 5000 600\x01"});
        Ctcp("DCC ACCEPT " + name + " 5000 600");
        EXPECT_EQ(Slot().Phase(), TransferPhase::Connecting);
        // Frees slot 10, since Slot() must mean the next name's transfer in the next round.
        client->windowActions.StopTransfer(Slot());
    }
}

// The receive timeout also covers the wait for an ACCEPT. When it fires, the slot is freed, the
// queue row's status becomes "Non-Starter" and the 600 bytes stay as they were. The tick is called
// directly, so the test does not wait for the timer.
TEST_F(DccOffers, AResumeTheBotNeverAcceptsTimesOut) {
    client->general.Settings.dccresume = 1;
    UnfinishedEarlier("file.zip", Pattern(600), 1024);
    Offer("file.zip", 1024);
    ASSERT_EQ(Slot().Phase(), TransferPhase::AwaitingAccept);
    Slot().ReceiveTimeoutTimerTick();
    EXPECT_EQ(LastLog(), "Timeout receiving file.zip from XDCC|Bot");
    EXPECT_FALSE(Slot().Record().InUse);
    EXPECT_FALSE(Slot().View().Visible());
    EXPECT_EQ(QueueRow(Pack(1).QueueRow)[3], "Non-Starter");
    EXPECT_EQ(ReadFile("file.zip"), Pattern(600)) << "the partial stays";
}

// iroffer-dinoex with spaces_in_filenames quotes the name, and expects it quoted back.
TEST_F(DccOffers, ANameInQuotesKeepsItsBlanksAndIsResumedQuoted) {
    client->general.Settings.dccresume = 1;
    const QString name = "lab file with spaces.bin";
    UnfinishedEarlier(name, Pattern(600), 307200);
    Ctcp("DCC SEND \"lab file with spaces.bin\" 2130706433 43008 307200");
    // The quotes belong to the line and not to the name: the RESUME and the ACCEPT carry them,
    // while the record and the file on disk go without.
    EXPECT_EQ(client.TakeSentOnceTheBucketEmpties(),
              QStringList{"PRIVMSG XDCC|Bot :\x01"
                          "DCC RESUME \"lab file with spaces.bin\" 43008 600\x01"});
    Ctcp("DCC ACCEPT \"lab file with spaces.bin\" 43008 600");
    DataSocket().Open();
    EXPECT_EQ(Slot().Record().FileName, name);
    DataSocket().Receive("more");
    EXPECT_EQ(ReadFile(name), Pattern(600) + "more");

    // The first transfer is still receiving, so this one goes to slot 11; a quoted name must work
    // without a resume too.
    Ctcp("DCC SEND \"another one.bin\" 2130706433 43009 10");
    DataSocket().Open();
    EXPECT_EQ(Slot(11).Record().FileName, "another one.bin");
}

// A passive bot (port 0 and a token) connects to us: the client listens and says where, with
// the address the setting names or else its end of the server connection. It listens on that
// address alone; one this machine does not have (a router's) is forwarded to our end of the
// server connection, which is listened on instead.
TEST_F(DccOffers, APassiveBotIsToldWhereToConnect) {
    const struct {
        QString setting;
        QString announced;
        QHostAddress listened;
    } addresses[] = {
        {"", "2130706433", QHostAddress("127.0.0.1")},
        {"192.0.2.7", "3221225991", QHostAddress("127.0.0.1")},
        {"2001:db8::7", "2001:db8::7", QHostAddress("127.0.0.1")},
        {"127.0.0.2", "2130706434", QHostAddress("127.0.0.2")},
        {"not an address", "2130706433", QHostAddress("127.0.0.1")},
    };
    // This counter supplies the offer's token, 6001 in the first round. The port in the bot's line
    // is 0, and the 1025 in the answer is the one the client listens on.
    int port = 6000;
    for (const auto& [setting, announced, listened] : addresses) {
        SCOPED_TRACE(setting.toStdString());
        client->general.Settings.dccaddress = setting;
        Ctcp(QStringLiteral("DCC SEND \"a b.bin\" 2130706433 0 1024 %1").arg(++port));
        EXPECT_EQ(DataSocket().State(), TcpSocket::sckListening);
        EXPECT_EQ(DataSocket().ListenAddress, listened);
        EXPECT_EQ(client.TakeSentOnceTheBucketEmpties(),
                  QStringList{QStringLiteral("PRIVMSG XDCC|Bot :\x01"
                                             "DCC SEND \"a b.bin\" %1 1025 1024 %2\x01")
                                  .arg(announced)
                                  .arg(port)});
        client->windowActions.StopTransfer(Slot());
    }
    Ctcp("DCC SEND p.bin 2130706433 0 1024 77");
    DataSocket().PeerConnects();
    ASSERT_EQ(Slot().Phase(), TransferPhase::Receiving);
    DataSocket().Receive(Pattern(1024));
    // An acknowledgement is the total received so far as four big-endian bytes: 1024 is
    // 0x00000400.
    EXPECT_EQ(DataSocket().sent.toHex(' '), "00 00 04 00");
    EXPECT_EQ(ReadFile("p.bin"), Pattern(1024));

    client->general.Settings.dccresume = 1;
    UnfinishedEarlier("r.bin", Pattern(600), 1024);
    RequestIfNoneUnderWay();
    Ctcp("DCC SEND r.bin 2130706433 0 1024 78");
    // In a passive resume the port stays 0 and the token 78 tells which offer is meant. The client
    // announces its own port only after the ACCEPT, and then with the full size of 1024, not the
    // 424 bytes that are left.
    EXPECT_EQ(client.TakeSentOnceTheBucketEmpties().last(),
              "PRIVMSG XDCC|Bot :\x01"
              "DCC RESUME r.bin 0 600 78\x01");
    Ctcp("DCC ACCEPT r.bin 0 600 78");
    EXPECT_EQ(client.TakeSentOnceTheBucketEmpties(),
              QStringList{"PRIVMSG XDCC|Bot :\x01"
                          "DCC SEND r.bin 2130706433 1025 1024 78\x01"});
    DataSocket().PeerConnects();
    DataSocket().Receive(Pattern(1024).mid(600));
    EXPECT_EQ(ReadFile("r.bin"), Pattern(1024));
}

// Whoever finds the open port could connect first and have its bytes saved as the bot's file:
// only the address in the bot's host is taken, from an IPv4 peer however the system writes it;
// a connection from elsewhere is closed and the transfer listens on. When the address is
// unknown (a cloak, a name, or an address of the other family than the one listened on), any
// connection is taken, and the window says so.
TEST_F(DccOffers, APassiveTransferTakesOnlyTheBotsAddress) {
    const QString known = QStringLiteral("Waiting for the bot to connect...");
    const QString unknown = QStringLiteral(
        "Waiting for the bot (its address is unknown: the first connection is taken)");
    const struct {
        QString host;
        QString setting;
        QString listeningText;
        QHostAddress stranger;  // null: none is turned away
        QHostAddress bot;
    } cases[] = {
        {"127.0.0.1", "", known, QHostAddress("127.0.0.2"), QHostAddress("127.0.0.1")},
        {"192.0.2.5", "", known, QHostAddress("192.0.2.6"), QHostAddress("::ffff:192.0.2.5")},
        {"2001:db8::5", "::1", known, QHostAddress("2001:db8::6"), QHostAddress("2001:db8::5")},
        {"2001:db8::5", "", unknown, {}, QHostAddress("127.0.0.2")},
        {"user/bot/cloaked", "", unknown, {}, QHostAddress("127.0.0.2")},
        {"bots.example.net", "", unknown, {}, QHostAddress("192.0.2.9")},
    };
    int token = 80;
    for (const auto& c : cases) {
        SCOPED_TRACE((c.host + ' ' + c.setting).toStdString());
        client->general.Settings.dccaddress = c.setting;
        // The stored host and the one in the line's prefix must agree, or the offer would be
        // refused as coming from another holder of the nick.
        Bot().UserHost = "~bot@" + c.host;  // the bot as it was first heard from
        // The token is raised before use, so the first round has p81.bin and 81. A new name each
        // round keeps the "(missing)" check below from finding an earlier round's file.
        const QString name = QStringLiteral("p%1.bin").arg(++token);
        RequestIfNoneUnderWay();
        client.Feed(QStringLiteral(":XDCC|Bot!~bot@%1 PRIVMSG Tester :\x01"
                                   "DCC SEND %2 2130706433 0 1024 %3\x01")
                        .arg(c.host, name)
                        .arg(token));
        ASSERT_EQ(Slot().Phase(), TransferPhase::Listening);
        EXPECT_EQ(Slot().View().StatusBar1.Text(), c.listeningText);
        if (!c.stranger.isNull()) {
            DataSocket().peerAddress = c.stranger;
            DataSocket().PeerConnects();
            EXPECT_EQ(Slot().Phase(), TransferPhase::Listening);
            // The same socket must be listening again, because the bot's own connection below
            // arrives on it.
            EXPECT_EQ(DataSocket().State(), TcpSocket::sckListening) << "the stranger is closed";
            EXPECT_EQ(Slot().View().StatusBar1.Text(),
                      "Refused a connection from " + c.stranger.toString() +
                          ", not the bot's address; waiting for the bot...");
            EXPECT_EQ(ReadFile(name), "(missing)") << "nothing is created for the stranger";
        }
        DataSocket().peerAddress = c.bot;
        DataSocket().PeerConnects();
        ASSERT_EQ(Slot().Phase(), TransferPhase::Receiving);
        DataSocket().Receive(Pattern(1024));
        EXPECT_EQ(ReadFile(name), Pattern(1024));
        client->windowActions.StopTransfer(Slot());
    }
}

TEST_F(DccOffers, APassiveTransferWithNowhereToListenEndsAsANonStarter) {
    client->general.Settings.dccports = "40000-40002";
    Ctcp("DCC SEND p.bin 2130706433 0 1024 77");
    // The scripted socket is made on the first listen; later ones refuse.
    client->windowActions.StopTransfer(Slot());
    DataSocket().refuseListen = true;
    // The scripted socket is used again and its count includes p.bin's listen, so only the
    // difference is compared: 40000, 40001 and 40002 make three tries.
    const int listened = DataSocket().listenCalls;
    Ctcp("DCC SEND q.bin 2130706433 0 1024 78");
    EXPECT_EQ(DataSocket().listenCalls - listened, 3) << "each port of the range";
    EXPECT_EQ(Slot().View().InfoCPS.Text(), "Bad Details!");
    // With no port open, an announcement would send the bot to an address where nobody answers.
    // The slot stays until its timeout, called by hand below.
    EXPECT_TRUE(client.TakeSentOnceTheBucketEmpties().filter("DCC SEND q.bin").isEmpty());
    Slot().ReceiveTimeoutTimerTick();
    EXPECT_EQ(LastLog(), "Timeout receiving q.bin from XDCC|Bot");
}

TEST_F(DccOffers, AFileAsLongAsTheOfferIsNeverOverwritten) {
    client->general.Settings.dccresume = 1;
    // The stored name differs from the offered one in case alone and still counts as the same
    // file, hence the duplicate_1_of_ name. All 1024 bytes are there, so nothing is left to resume
    // even with the setting on.
    WriteFile("FILE.zip", Pattern(1024));
    Offer("file.zip", 1024);
    EXPECT_TRUE(client.TakeSentOnceTheBucketEmpties().isEmpty()) << "no resume request";
    EXPECT_FALSE(Slot().Record().Resuming);
    DataSocket().Open();
    EXPECT_EQ(Slot().Record().FileName, "duplicate_1_of_file.zip");
    EXPECT_EQ(Slot().View().Caption.Text(), "0% duplicate_1_of_file.zip (1 K)");
    EXPECT_TRUE(Slot().View().StatusBar1.Text().startsWith("Download from XDCC|Bot initiated at "));
    DataSocket().Receive("new");
    EXPECT_EQ(ReadFile("FILE.zip"), Pattern(1024));
    EXPECT_EQ(ReadFile("duplicate_1_of_file.zip"), "new");
}

// Qt reads a path that starts with ':' as one of its resources, and a name joined to the folder
// through it came back alone: the file was made in the program's current folder. Whatever the
// name, the file is the download folder's.
TEST_F(DccOffers, ANameThatStartsWithAColonIsWrittenInTheDownloadFolder) {
    // An empty folder of the test's own becomes the current one, so a stray file would show up in
    // it.
    QTemporaryDir current;
    ASSERT_TRUE(current.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    Offer(":pack.bin", 1024);
    DataSocket().Open();
    DataSocket().Receive("data");
    // The current folder belongs to the whole process; it is put back before the checks, so a
    // failure among them cannot carry it into later tests.
    EXPECT_TRUE(QDir::setCurrent(before));
    EXPECT_EQ(Slot().Record().LocalPath, Folder() + ":pack.bin");
    EXPECT_EQ(ReadFile(":pack.bin"), "data");
    EXPECT_TRUE(QDir(current.path()).isEmpty()) << "nothing is made in the current folder";
}

TEST_F(DccOffers, TheDiskSpaceWarningShowsTheLatestOfferAndStopsNothing) {
    QSignalSpy shown(&client->diskSpace, &DiskSpaceWarning::ShowRequested);
    Offer("small.bin", 1000);
    EXPECT_EQ(shown.count(), 0);
    Offer("huge.bin", 4'000'000'000'000'000'000);
    EXPECT_EQ(shown.count(), 1);
    // Above 2^62 bytes: refused, so it warns of nothing.
    Offer("huger.bin", 5'000'000'000'000'000'000);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_FALSE(Taken(12));
    // 4.6 * 10^18 is just below 2^62, about 4.61 * 10^18, so the offer is taken. With the 4 *
    // 10^18 and the 1000 bytes already under way the total is 8.6 * 10^18 bytes, shown as
    // 8600000000000.00 MB.
    Offer("largest.bin", 4'600'000'000'000'000'000);
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(client->diskSpace.Label1.Text(),
              "Total size of all files being downloaded: 8600000000000.00 MB");
    EXPECT_TRUE(client->diskSpace.Label2.Text().startsWith("Hard disk space available: "));
    // The warning only informs: the transfer that caused it has its slot, its window and its
    // connection under way.
    EXPECT_TRUE(Slot(12).View().Visible());
    EXPECT_EQ(client.transferSockets.back()->State(), TcpSocket::sckConnecting);
    client->diskSpace.OKButtonClick();
    EXPECT_FALSE(client->diskSpace.Visible());
}

// A bot announces sizes whose sum no number holds: each above 2^62 bytes is refused before it
// takes a slot or connects, and those taken add up to no less than each of them.
TEST_F(DccOffers, SizesTooLargeToAddUpAreRefused) {
    QSignalSpy shown(&client->diskSpace, &DiskSpaceWarning::ShowRequested);
    // The port changes with n, so the second offer is judged by its size and not taken for a
    // repeat of the first.
    for (int n = 0; n < 2; ++n) {
        Offer("max.bin", std::numeric_limits<qint64>::max(), 5000 + n);
        EXPECT_EQ(LastLog(),
                  "Error in RequestSend - (max.bin) \"the size 9223372036854775807 is "
                  "above 4611686018427387904 bytes\"");
    }
    // 2^62 + 1 is the smallest size that is refused; 2^62 itself is taken below.
    Offer("over.bin", (qint64{1} << 62) + 1, 5002);
    EXPECT_FALSE(Taken(10));
    EXPECT_TRUE(client.transferSockets.empty()) << "nothing connects for a refused offer";
    EXPECT_EQ(shown.count(), 0);
    EXPECT_TRUE(FolderEntries().isEmpty());

    Offer("a.bin", qint64{1} << 62, 5003);
    Offer("b.bin", qint64{1} << 62, 5004);
    ASSERT_TRUE(Taken(11));
    // 2^62 + 2^62 is 2^63, one more than a qint64 holds. The sum stops at 2^63 - 1 instead of
    // wrapping to a negative number, which would look like plenty of free space.
    EXPECT_EQ(client->transfers.OutstandingBytes(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(shown.count(), 2);
    EXPECT_FALSE(client->diskSpace.Label1.Text().contains('-')) << "no sum wrapped below 0";
}

// A download folder that is missing is made for the first download; one that cannot be used
// takes no offer, and no warning claims the disk is full.
TEST_F(DccOffers, TheDownloadFolderIsMadeOrTheOfferRefused) {
    QSignalSpy warned(&client->diskSpace, &DiskSpaceWarning::ShowRequested);
    const QString base = client.downloadDir.path();
    // Two levels are missing here, so the whole path has to be made and not just its last folder.
    client->general.Settings.path = base + "/new/folder/";
    Offer("a.bin", 10);
    EXPECT_TRUE(Taken());
    EXPECT_TRUE(QFileInfo(base + "/new/folder").isDir());
    client->windowActions.StopTransfer(Slot());

    // A plain file stands where the folder should be, so the path cannot be made or used, and the
    // system's reason ends up in the log.
    QFile file(base + "/taken");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    client->general.Settings.path = base + "/taken/";
    Offer("b.bin", 10);
    EXPECT_FALSE(Taken());
    EXPECT_EQ(LastLog(),
              "Refused DCC offer of b.bin from XDCC|Bot: the download folder cannot be "
              "used: " +
                  base + "/taken: Not a directory");
    EXPECT_EQ(warned.count(), 0);
}

// What the client takes, and how many: offers meant for a channel, repeated offers, offers
// beyond the limits and offers that point at the user's own machine take no slot.
TEST_F(DccOffers, OffersAreTakenOnlyToUsAndWithinTheLimits) {
    client.Feed(
        ":XDCC|Bot!~bot@127.0.0.1 PRIVMSG #lab :\x01"
        "DCC SEND chan.bin 2130706433 5000 10\x01");
    EXPECT_EQ(LastLog(), "Ignored DCC offer from XDCC|Bot to #lab");
    EXPECT_FALSE(Taken());

    Offer("a.bin", 10, 5001);
    // The same bot, name, size and port as the line before, so it must not open a second transfer.
    Offer("a.bin", 10, 5001);
    EXPECT_FALSE(Taken(11)) << "a repeated offer is the transfer under way";
    // With a.bin these three make four transfers in slots 10 to 13, the limit for one bot.
    for (const int port : {5002, 5003, 5004}) {
        Offer(QStringLiteral("b%1.bin").arg(port), 10, port);
    }
    ASSERT_TRUE(Slot(13).Record().InUse);
    Offer("fifth.bin", 10, 5005);
    EXPECT_EQ(LastLog(),
              "Refused DCC offer of fifth.bin from XDCC|Bot: 4 transfers from this "
              "bot are already under way");
    EXPECT_FALSE(Taken(14));

    // A file whose every byte is in waits out its last seconds: it holds no slot, and the bot's
    // offer for the next request is taken.
    client.transferSockets[0]->Open();
    // Ten of ten bytes bring the transfer to Complete, which no longer counts towards the bot's
    // four. The next offer still goes to slot 14 and not back to 10.
    client.transferSockets[0]->Receive(Pattern(10));
    ASSERT_EQ(Slot(10).Phase(), TransferPhase::Complete);
    RequestIfNoneUnderWay();
    Offer("fifth.bin", 10, 5005);
    EXPECT_TRUE(Taken(14));
}

// A known bot's offer that answers no request waits for the user: accepted it is taken, refused
// or asked again meanwhile it takes nothing; a bot with a request under way is not asked about.
TEST_F(DccOffers, AnOfferNobodyAskedForWaitsForTheUsersYes) {
    // The channel's name list makes XDCC|Other a known bot, but nothing has been requested from
    // it; that is the state in which the user is asked.
    client.Feed(QStringLiteral(":irc.test 353 Tester = #lab :XDCC|Other"));
    const QString other = QStringLiteral("XDCC|Other");
    Ctcp(QStringLiteral("DCC SEND push.exe 2130706433 5000 2048"), other);
    ASSERT_EQ(client.notifier.shown.size(), 1u);
    EXPECT_EQ(client.notifier.shown[0].text,
              "XDCC|Other offers push.exe (2 K), which you did not request. Accept it?");
    EXPECT_FALSE(Taken()) << "no slot before the answer";
    // The question about push.exe is still open, so this offer is refused like a stranger's
    // instead of adding a second question.
    Ctcp(QStringLiteral("DCC SEND more.exe 0 0 2048 9"), other);
    EXPECT_EQ(LastLog(), "Unrequested DCC offer of more.exe from XDCC|Other");
    EXPECT_EQ(client.notifier.pendingAnswers.size(), 1u) << "one question a bot at a time";

    client.notifier.pendingAnswers[0](false);
    EXPECT_EQ(LastLog(), "Refused DCC offer of push.exe from XDCC|Other: it was not requested");
    EXPECT_FALSE(Taken());

    // Once answered, the question no longer blocks the bot: the same offer asks again, and back()
    // is that new question.
    Ctcp(QStringLiteral("DCC SEND push.exe 2130706433 5000 2048"), other);
    client.notifier.pendingAnswers.back()(true);
    EXPECT_TRUE(Taken());
    EXPECT_EQ(Slot().Record().Nick, other);

    Offer("asked.bin", 10, 5001);
    EXPECT_EQ(client.notifier.pendingAnswers.size(), 2u) << "the requested bot is not asked about";
    EXPECT_EQ(Slot(11).Record().FileName, "asked.bin");
    EXPECT_TRUE(FolderEntries().filter("more.exe").isEmpty());
}

TEST_F(DccOffers, FiftyTransfersAtMostInAll) {
    QString names;
    // Thirteen bots at four transfers each could hold 52, so the limit of 50 in all is reached
    // before the limit for one bot.
    for (int b = 1; b <= 13; ++b) {
        names += QStringLiteral(" XDCC|B%1").arg(b);
    }
    client.Feed(":irc.test 353 Tester = #lab :" + names.trimmed());
    for (int b = 1; b <= 13; ++b) {
        AskForPack(*client, QStringLiteral("XDCC|B%1").arg(b));
    }
    // n / 4 + 1 gives each bot four offers in a row: 0 to 3 go to B1, and 48 to 50 to B13. The
    // last one, f50.bin, is the 51st offer while B13 has just two transfers, so the refusal must
    // come from the total.
    for (int n = 0; n < 51; ++n) {
        Ctcp(QStringLiteral("DCC SEND f%1.bin 2130706433 %2 10").arg(n).arg(6000 + n),
             QStringLiteral("XDCC|B%1").arg(n / 4 + 1));
    }
    int live = 0;
    for (const Transfer& transfer : client->transfers.Transfers()) {
        live += transfer.Live() ? 1 : 0;
    }
    EXPECT_EQ(live, 50);
    EXPECT_EQ(LastLog(),
              "Refused DCC offer of f50.bin from XDCC|B13: 50 transfers are already "
              "under way");
}

TEST_F(DccOffers, ABotAfarMayNotOfferTheUsersOwnMachine) {
    const auto offerFrom = [this](const QString& host, const QString& address) {
        client.Feed(QStringLiteral(":XDCC|Bot!~bot@%1 PRIVMSG Tester :\x01"
                                   "DCC SEND f.bin %2 5000 10\x01")
                        .arg(host, address));
    };
    const struct {
        QString host, address;
        bool taken;
    } cases[] = {
        {"bots.example.net", "2130706433", false},   // 127.0.0.1
        {"bots.example.net", "0", false},            // 0.0.0.0
        {"bots.example.net", "169.254.1.1", false},  // link-local
        {"bots.example.net", "::1", false},
        {"bots.example.net", "fe80::1", false},
        {"bots.example.net", "3232235777", true},  // 192.168.1.1: a bot on the user's network
        {"203.0.113.9", "203.0.113.9", true},
        {"127.0.0.1", "2130706433", true},  // a bot on this machine
        {"localhost", "::1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.host + " " + c.address).toStdString());
        Bot().UserHost = "~bot@" + c.host;  // the bot as it was first heard from
        offerFrom(c.host, c.address);
        EXPECT_EQ(Taken(), c.taken) << LastLog().toStdString();
        if (!c.taken) {
            EXPECT_TRUE(
                LastLog().startsWith("Refused DCC offer of f.bin from XDCC|Bot: the "
                                     "address "));
        }
        // A slot left in use would make Taken() true in the next round, whatever became of that
        // round's offer.
        if (Taken()) {
            client->windowActions.StopTransfer(Slot());
        }
    }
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
    // The folder "other" beside "downloads" really exists, so a name like "../other/y.bin" has
    // somewhere to land. Without it such a write would fail by itself and the test would pass for
    // the wrong reason.
    HostileNames() {
        const QString downloads = jail.filePath("downloads");
        QDir().mkpath(downloads);
        client->general.Settings.path = downloads + "/";
        QDir().mkpath(jail.filePath("other"));
    }
    // Every file under the jail that is not in the download folder itself.
    QStringList FilesOutside() {
        QStringList outside;
        // Hidden and System add dot files and broken links to the list, which a plain listing
        // would leave out.
        QDirIterator it(jail.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The file's own folder is compared, so a file in a subfolder of "downloads" counts as
            // outside too: a name may not make folders either.
            if (QFileInfo(path).absolutePath() != jail.filePath("downloads")) {
                outside << path;
            }
        }
        return outside;
    }
    QTemporaryDir jail;
};

TEST_F(HostileNames, NoOfferedNameWritesOutsideTheDownloadFolder) {
    // The names try different ways out: absolute paths, climbing with either slash, a drive
    // letter, the folder itself and its parent, control characters, and 304 characters where a
    // file name may have 255 bytes.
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
        RequestIfNoneUnderWay();
        Offer(name, 4);
        DataSocket().Open();
        DataSocket().Receive("data");
    }
    EXPECT_EQ(FilesOutside(), QStringList{});
    // Nine names must leave nine files. A lost file, or two names that ended up in one, would
    // change the count.
    EXPECT_EQ(FolderEntries().size(), std::size(names)) << FolderEntries().join("\n").toStdString();
    for (const QString& entry : FolderEntries()) {
        EXPECT_LE(entry.toUtf8().size(), 255);
        EXPECT_EQ(ReadFile(entry), "data") << entry;
    }
}

// A bot offers names that show as other names, and names as long as a name may be that are
// the user's files already: the user's files stay as they were, the new ones fit and show as
// what they are.
TEST_F(HostileNames, NamesThatHideOrCrowdArriveUnderNamesThatFit) {
    // 251 letters and ".bin" make exactly 255 bytes, so any prefix put before this name has to
    // take room from it.
    const QString longest = QString(251, QLatin1Char('L')) + ".bin";
    WriteFile(longest, "the user's");
    // U+202E turns the text after it around, so the first name would show as photoexe.jpg; an
    // underscore takes its place. For the long name, "duplicate_1_of_" has 15 characters, so the
    // stem shrinks from 251 to 236 letters and 15 + 236 + 4 is 255 again. The extension is kept,
    // and the second offer of it finds number 1 taken.
    const struct {
        QString offered;
        QString stored;
    } cases[] = {
        {QStringLiteral("photo\u202Egpj.exe"), "photo_gpj.exe"},
        {QStringLiteral("\u2067setup\u2069.bin"), "_setup_.bin"},
        {QStringLiteral("zero\u200Bwidth.bin"), "zero_width.bin"},
        {longest, "duplicate_1_of_" + QString(236, QLatin1Char('L')) + ".bin"},
        {longest, "duplicate_2_of_" + QString(236, QLatin1Char('L')) + ".bin"},
    };
    for (const auto& [offered, stored] : cases) {
        RequestIfNoneUnderWay();
        Offer(offered, 4);
        DataSocket().Open();
        DataSocket().Receive("data");
        EXPECT_EQ(ReadFile(stored), "data") << stored;
    }
    EXPECT_EQ(ReadFile(longest), "the user's");
    EXPECT_EQ(FilesOutside(), QStringList{});
    EXPECT_EQ(FolderEntries().size(), std::size(cases) + 1);
    for (const QString& entry : FolderEntries()) {
        EXPECT_LE(entry.toUtf8().size(), 255) << entry;
        // The name is walked by whole code points, since a format character above U+FFFF would
        // look like two surrogates in UTF-16.
        for (const char32_t c : entry.toUcs4()) {
            EXPECT_NE(QChar::category(c), QChar::Other_Format) << entry;
        }
    }
}

TEST_F(HostileNames, ALinkInTheDownloadFolderIsNotFollowed) {
    // Resuming is on and the link's target has 4 bytes, fewer than the 1024 offered, so the link
    // itself is what must keep it from being continued.
    client->general.Settings.dccresume = 1;
    const QString target = jail.filePath("other/secret");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    ASSERT_TRUE(QFile::link(target, Folder() + "evil.bin"));
    Offer("evil.bin", 1024);
    EXPECT_TRUE(client.TakeSentOnceTheBucketEmpties().isEmpty()) << "a link is never resumed";
    // The position 4 fits the target's length, but no resume was asked for. The answer must not
    // turn this transfer into one that appends to the target.
    Ctcp("DCC ACCEPT evil.bin 5000 4");
    DataSocket().Open();
    DataSocket().Receive("overwritten");
    EXPECT_EQ(Slot().Record().FileName, "duplicate_1_of_evil.bin") << "a new file of its own";
    EXPECT_EQ(ReadFile("duplicate_1_of_evil.bin"), "overwritten");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep");
}

TEST_F(DccOffers, AnUnwritableFolderEndsThatTransferAlone) {
    Offer("good.bin", 1024);
    // The reference is kept because DataSocket() means bad.bin's socket after the second offer.
    ScriptedSocket& good = DataSocket();
    good.Open();
    const QString gone = Folder() + "gone";
    client->general.Settings.path = gone + "/";
    Offer("bad.bin", 1024);
    // The folder was made for the offer, and is gone by the time the bot connects.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    // The file is created when the connection opens, so the missing folder shows up only here:
    // this transfer ends, its window hides and its socket closes.
    DataSocket().Open();
    EXPECT_TRUE(LastLog().startsWith("Error writing bad.bin: ")) << LastLog();
    EXPECT_FALSE(Slot(11).Record().InUse);
    EXPECT_FALSE(Slot(11).View().Visible());
    EXPECT_EQ(DataSocket().State(), TcpSocket::sckClosed);

    // The other transfer has its file open in the usual folder and goes on; "still going" has 11
    // bytes.
    good.Receive("still going");
    EXPECT_TRUE(Slot(10).Record().InUse);
    EXPECT_EQ(Slot(10).Record().Position, 11);
}

// Others' queries fill the bucket; the answers that let the requested download begin still go
// at the next token, not after theirs, and an answer whose transfer has ended is never sent.
TEST_F(DccOffers, OwnAnswersGoAheadOfWhatOthersMade) {
    for (int i = 1; i <= 12; ++i) {
        client.Feed(QStringLiteral(":Asker%1!u@h PRIVMSG Tester :\x01PING %1\x01").arg(i));
    }
    // Drops the replies that went out at once. The check below makes sure that others are still
    // waiting, as there would otherwise be nothing for the bot's answer to overtake.
    client.TakeSent();
    ASSERT_GT(client->output.WaitingCount(), 0);
    Ctcp("DCC SEND p.bin 2130706433 0 1024 77");
    // One refill interval gives one token, so exactly one line goes out. It has to be the answer
    // to p.bin, though the PING replies were queued before it.
    client.clock.AdvanceMs(OutputBucket::kRefillMs);
    client->output.BucketTimerTick();
    EXPECT_EQ(client.TakeSent(), QStringList{"PRIVMSG XDCC|Bot :\x01"
                                             "DCC SEND p.bin 2130706433 1025 1024 77\x01"});

    Request(2);
    client.TakeSent();
    // No token is left, so q.bin's answer is still queued when its transfer is stopped. It must be
    // taken out of the queue then, or the bot would be told to connect to a port that is closed.
    Ctcp("DCC SEND q.bin 2130706433 0 1024 78");
    Transfer& second = Slot(11);
    ASSERT_EQ(second.Phase(), TransferPhase::Listening);
    client->windowActions.StopTransfer(second);
    const QStringList sent = client.TakeSentOnceTheBucketEmpties();
    EXPECT_FALSE(sent.join('\n').contains("q.bin")) << sent.join('\n').toStdString();
    EXPECT_TRUE(sent.join('\n').contains("PING")) << "others' replies still go, later";
}

}  // namespace
