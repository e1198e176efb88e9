#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

#include "transfers/TransferFixture.h"

namespace {

// A DCC sender on 127.0.0.1: it listens, sends the blocks it is given and keeps the
// acknowledgements it reads back.
class InTestSender {
public:
    explicit InTestSender(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
        // Port 0 lets the system choose a free one. A failure is only remembered, so that a test
        // can skip where the address does not exist.
        listening = server.listen(address, 0);
    }
    int Port() const { return server.serverPort(); }
    bool WaitForClient() {
        if (!QTest::qWaitFor([this] { return server.hasPendingConnections(); }, kWaitMs)) {
            return false;
        }
        // The server owns the returned socket and deletes it with itself, so peer must not be
        // deleted here.
        peer = server.nextPendingConnection();
        return true;
    }
    // Sends the block and waits for the acknowledgements that follow it to reach the given count.
    bool Send(const QByteArray& block, qsizetype acksExpected) {
        // acksExpected is the total since the connection began, not the number for this block:
        // after blocks of 600 and 424 bytes it is 2, or 8 bytes. Surplus acknowledgements do not
        // fail here but show when acks is compared.
        peer->write(block);
        return QTest::qWaitFor(
            [&] {
                acks += peer->readAll();
                return acks.size() >= acksExpected * 4;
            },
            kWaitMs);
    }

    static constexpr int kWaitMs = 10000;
    bool listening = false;
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    QByteArray acks;
};

class Receiving : public TransferFixture {
protected:
    Receiving() : TransferFixture(TestClient::TransferSockets::Real) {}
    // The bot's offer of the sender's file, and the connection to it.
    void OfferAndConnect(const QString& name, qint64 size) {
        ASSERT_TRUE(sender.listening);
        Offer(name, size, sender.Port());
        ASSERT_TRUE(sender.WaitForClient());
        ASSERT_TRUE(WaitForConnection());
    }
    // The client's side of the connection is up: the window's timers run.
    bool WaitForConnection() {
        return QTest::qWaitFor([this] { return Slot().CPSTimer().isActive(); },
                               InTestSender::kWaitMs);
    }
    // A passive bot connects to the port the client listens on, sends the file and waits for
    // the acknowledgement of its last byte.
    bool SendAsThePassiveBot(QTcpSocket& bot, quint16 port, const QByteArray& data) {
        bot.connectToHost(QHostAddress::LocalHost, port);
        if (!bot.waitForConnected(InTestSender::kWaitMs) || !WaitForConnection()) {
            return false;
        }
        bot.write(data);
        const quint32 last = qToBigEndian(static_cast<quint32>(data.size()));
        const QByteArray lastAck(reinterpret_cast<const char*>(&last), sizeof last);
        QByteArray acks;
        return QTest::qWaitFor(
            [&] {
                acks += bot.readAll();
                return acks.endsWith(lastAck);
            },
            InTestSender::kWaitMs);
    }
    InTestSender sender;
};

TEST_F(Receiving, BlocksAreWrittenAndAcknowledgedWithTheFilesLength) {
    WriteFile("file.bin", "an older file of the same name");
    const QByteArray data = Pattern(1024);
    OfferAndConnect("file.bin", 1024);
    EXPECT_EQ(Slot().Record().FileName, "duplicate_1_of_file.bin");

    ASSERT_TRUE(sender.Send(data.left(600), 1));
    EXPECT_FALSE(Slot().FinishWait().isActive());
    ASSERT_TRUE(sender.Send(data.mid(600), 2));
    EXPECT_EQ(sender.acks.toHex(' '), "00 00 02 58 00 00 04 00");
    EXPECT_TRUE(Slot().FinishWait().isActive()) << "complete: the wait after the last block";

    Finish();
    EXPECT_TRUE(LastLog().startsWith("Successfully downloaded duplicate_1_of_file.bin at "));
    EXPECT_TRUE(LastLog().endsWith(" CPS"));
    EXPECT_EQ(ReadFile("duplicate_1_of_file.bin"), data);
    EXPECT_EQ(ReadFile("file.bin"), "an older file of the same name");
    EXPECT_FALSE(Slot().Record().InUse);
    EXPECT_FALSE(Slot().View().Visible());
    EXPECT_EQ(QueueRow(Pack(1).QueueRow)[3], "Transfer Completed");
}

TEST_F(Receiving, AResumedFileContinuesAtItsEnd) {
    client->general.Settings.dccresume = 1;
    const QByteArray data = Pattern(1024);
    UnfinishedEarlier("file.bin", data.left(600), 1024);
    ASSERT_TRUE(sender.listening);
    Offer("file.bin", 1024, sender.Port());
    Ctcp(QStringLiteral("DCC ACCEPT file.bin %1 600").arg(sender.Port()));
    ASSERT_TRUE(sender.WaitForClient());
    ASSERT_TRUE(WaitForConnection());

    ASSERT_TRUE(sender.Send(data.mid(600), 1));
    EXPECT_EQ(sender.acks.toHex(' '), "00 00 04 00");
    EXPECT_TRUE(Slot().FinishWait().isActive());
    EXPECT_EQ(ReadFile("file.bin"), data);
    EXPECT_EQ(FolderEntries(), QStringList{"file.bin"});
}

// A bot offering the name of a shorter file of the user's, which this client never wrote: it
// learns nothing of that file, no byte is written behind the user's, and the pack arrives whole
// under a name of its own.
TEST_F(Receiving, AFileTheRecordDoesNotKnowIsNeverResumed) {
    client->general.Settings.dccresume = 1;
    const QByteArray users = "user's bytes";
    const QByteArray data = Pattern(1024);
    WriteFile("notes.txt", users);
    OfferAndConnect("notes.txt", data.size());
    EXPECT_TRUE(client.TakeSentOnceTheBucketEmpties().filter("RESUME").isEmpty());
    ASSERT_TRUE(sender.Send(data, 1));
    EXPECT_EQ(sender.acks.right(4).toHex(' '), "00 00 04 00") << "the whole pack, from its start";
    Finish();
    EXPECT_TRUE(LastLog().startsWith("Successfully downloaded duplicate_1_of_notes.txt at "));
    EXPECT_EQ(ReadFile("duplicate_1_of_notes.txt"), data);
    EXPECT_EQ(ReadFile("notes.txt"), users);
    EXPECT_EQ(FolderEntries(), (QStringList{"duplicate_1_of_notes.txt", "notes.txt"}));
}

// A bot that sends more than it offered sends something else: nothing past the offered size is
// written, the transfer is closed, and it is not requested again.
TEST_F(Receiving, MoreBytesThanOfferedNeverComplete) {
    client->general.Settings.autoresume = 1;
    OfferAndConnect("file.bin", 1024);
    ASSERT_TRUE(sender.Send(Pattern(600), 1));
    sender.peer->write(Pattern(430));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Slot().Record().InUse; }, InTestSender::kWaitMs));
    EXPECT_EQ(LastLog(),
              "XDCC|Bot sent more than the offered 1024 bytes of file.bin; the "
              "transfer is closed");
    sender.acks += sender.peer->readAll();
    EXPECT_EQ(sender.acks.toHex(' '), "00 00 02 58") << "the block past the end is not taken";
    EXPECT_EQ(ReadFile("file.bin"), Pattern(600));
    EXPECT_FALSE(Slot().tmrAutoResume().isActive());
    EXPECT_FALSE(Slot().FinishWait().isActive());
    EXPECT_EQ(QueueRow(Pack(1).QueueRow)[3], "Failed");
    EXPECT_FALSE(client.LogMessages().join('\n').contains("Successfully downloaded"));
}

TEST_F(Receiving, AnOfferOverIpv6IsReceivedOverIpv6) {
    InTestSender sender6{QHostAddress(QHostAddress::LocalHostIPv6)};
    if (!sender6.listening) {
        GTEST_SKIP() << "this machine has no ::1";
    }
    const QByteArray data = Pattern(1024);
    Offer("six.bin", 1024, sender6.Port(), "::1");
    ASSERT_TRUE(sender6.WaitForClient());
    ASSERT_TRUE(WaitForConnection());
    EXPECT_EQ(sender6.peer->peerAddress(), QHostAddress(QHostAddress::LocalHostIPv6));
    ASSERT_TRUE(sender6.Send(data, 1));
    EXPECT_EQ(sender6.acks.toHex(' '), "00 00 04 00");
    EXPECT_EQ(ReadFile("six.bin"), data);
}

// Passive DCC: the client listens, tells the bot where, and the bot connects to it.
TEST_F(Receiving, APassiveBotConnectsToUs) {
    Ctcp("DCC SEND passive.bin 2130706433 0 1024 42");
    const QStringList sent = client.TakeSent();
    ASSERT_EQ(sent.size(), 1);
    const QStringList words = sent[0].split(' ');
    ASSERT_EQ(words.size(), 9) << sent[0].toStdString();
    EXPECT_EQ(words.mid(2, 3).join(QLatin1Char(' ')),
              ":\x01"
              "DCC SEND passive.bin");
    EXPECT_EQ(words[5], "2130706433");
    EXPECT_EQ(words[7], "1024");
    EXPECT_EQ(words[8], "42\x01");
    QTcpSocket bot;
    const QByteArray data = Pattern(1024);
    ASSERT_TRUE(SendAsThePassiveBot(bot, words[6].toUShort(), data));
    EXPECT_EQ(ReadFile("passive.bin"), data);
    EXPECT_EQ(Slot().Phase(), TransferPhase::Complete);
}

// A third party that finds the passive port connects first, from another address, and writes
// its own bytes: it is closed unanswered, nothing of it reaches the disk, and the bot, whose
// host shows its address, then connects and its file arrives byte for byte. The listener is
// on the announced address alone: the port on another address of this machine is closed.
TEST_F(Receiving, AThirdPartyOnThePassivePortIsRefusedAndTheBotsFileArrives) {
    WriteFile("other.txt", "the user's own file");
    client.Feed(
        QStringLiteral(":XDCC|Bot!~bot@127.0.0.1 PRIVMSG Tester :\x01"
                       "DCC SEND passive.bin 2130706433 0 1024 42\x01"));
    const QStringList sent = client.TakeSent();
    ASSERT_EQ(sent.size(), 1);
    const quint16 port = sent[0].split(' ').value(6).toUShort();
    ASSERT_NE(port, 0) << sent[0].toStdString();

    QTcpSocket elsewhere;
    elsewhere.connectToHost(QHostAddress("127.0.0.2"), port);
    EXPECT_FALSE(elsewhere.waitForConnected(InTestSender::kWaitMs))
        << "nothing listens on the addresses not announced";

    QTcpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress("127.0.0.2"), 0));
    stranger.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(stranger.waitForConnected(InTestSender::kWaitMs));
    stranger.write(QByteArray(1024, 'X'));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return stranger.state() == QAbstractSocket::UnconnectedState; },
                        InTestSender::kWaitMs))
        << "the stranger is closed";
    EXPECT_EQ(stranger.readAll(), "") << "no acknowledgement goes to the stranger";
    EXPECT_EQ(Slot().Phase(), TransferPhase::Listening);
    EXPECT_EQ(Slot().View().StatusBar1.Text(),
              "Refused a connection from 127.0.0.2, not the bot's address; waiting for the bot...");
    EXPECT_EQ(FolderEntries(), QStringList{"other.txt"});

    QTcpSocket bot;
    ASSERT_TRUE(bot.bind(QHostAddress::LocalHost, 0));
    const QByteArray data = Pattern(1024);
    ASSERT_TRUE(SendAsThePassiveBot(bot, port, data));
    Finish();
    EXPECT_TRUE(LastLog().startsWith("Successfully downloaded passive.bin at "));
    EXPECT_EQ(ReadFile("passive.bin"), data);
    EXPECT_EQ(ReadFile("other.txt"), "the user's own file");
    EXPECT_EQ(FolderEntries(), (QStringList{"other.txt", "passive.bin"}));
}

}  // namespace
