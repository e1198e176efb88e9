// Links in the running client, driven by lines and tick calls: a listed pack is requested through
// its row as a double-click does, once; a bot of a channel the profile lacks, whose nick no filter
// names, is joined, found and asked by number; its refusal ends the pack with its words and frees
// the bot for the next; a bot that never shows ends its packs.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "client/LinkProfile.h"
#include "client/LinkTarget.h"
#include "queues/QueueFixture.h"
#include "transfers/TransferOutcomes.h"

namespace {

XdccLink Link(const QString& text) {
    const XdccLinkParse parsed = ParseXdccLink(text);
    EXPECT_TRUE(parsed.Link.has_value()) << parsed.Error;
    return parsed.Link.value_or(XdccLink{});
}

class LinkRequestsTest : public QueueFixture {
protected:
    LinkRequests& links() { return client->linkRequests; }
    std::vector<LinkedPack> changes;
    void Record() {
        QObject::connect(&links(), &LinkRequests::PackChanged, &links(),
                         [this](const LinkedPack& pack) { changes.push_back(pack); });
    }
    QStringList SentRequests() { return client.TakeSent().filter(QStringLiteral("xdcc send")); }
};

}  // namespace

TEST_F(LinkRequestsTest, AListedPackIsRequestedThroughItsRowOnce) {
    Record();
    links().Take(Link(QStringLiteral("xdcc://irc.test/#lab/XDCC|Bot/#2")));
    links().LinkTimerTick();
    links().LinkTimerTick();
    EXPECT_EQ(SentRequests(), QStringList{"privmsg XDCC|Bot :xdcc send #2"});
    EXPECT_EQ(LastLog(), "Requesting two.bin");
    EXPECT_EQ(QueueRow(Pack(2).QueueRow)[2], "two.bin");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].Stage, LinkedPack::Phase::Requested);
    // The bot's queue notice moves it on.
    FromBot(QStringLiteral(
        "** All Slots Full, Added you to the main queue for pack 2 (\"two.bin\") in position 3. "
        "To Remove yourself at a later time type \"/MSG XDCC|Bot XDCC REMOVE\"."));
    links().LinkTimerTick();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].Stage, LinkedPack::Phase::Queued);
    EXPECT_EQ(changes[1].QueuePlace, 3);
    EXPECT_TRUE(SentRequests().isEmpty()) << "asked once";
}

TEST_F(LinkRequestsTest, AnUnknownBotIsJoinedFoundAndAskedByNumber) {
    Record();
    QSignalSpy ended(&links(), &LinkRequests::AllEnded);
    links().Take(Link(QStringLiteral("xdcc://irc.test/#other/Fileserv/#7-8")));
    EXPECT_TRUE(client->view.CommandsList.Contains(QStringLiteral("join #other")));
    EXPECT_TRUE(client->general.Settings.ChannelNames.contains("#other"));
    links().LinkTimerTick();
    EXPECT_TRUE(SentRequests().isEmpty()) << "not before the bot is seen";

    client.Feed(QStringLiteral(":irc.test 353 Tester = #other :Tester Fileserv"));
    client.Feed(QStringLiteral(":irc.test 366 Tester #other :End of NAMES list"));
    links().LinkTimerTick();
    EXPECT_EQ(SentRequests(), QStringList{"privmsg Fileserv :xdcc send #7"});
    EXPECT_EQ(LastLog(), "Requesting #7");

    client.Feed(
        QStringLiteral(":Fileserv!~f@127.0.0.1 NOTICE Tester :** Invalid Pack Number, Try Again"));
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes.back().Stage, LinkedPack::Phase::Failed);
    EXPECT_EQ(changes.back().Number, 7);
    EXPECT_EQ(changes.back().Reason, "Refused: Invalid Pack Number, Try Again");
    // The refused request holds nothing: the next pack goes to the bot, not into a local queue.
    links().LinkTimerTick();
    EXPECT_EQ(SentRequests(), QStringList{"privmsg Fileserv :xdcc send #8"});
    EXPECT_TRUE(ended.isEmpty());
}

TEST_F(LinkRequestsTest, ABotThatNeverShowsEndsItsPacks) {
    Record();
    QSignalSpy ended(&links(), &LinkRequests::AllEnded);
    links().Take(Link(QStringLiteral("xdcc://irc.test/#lab/Nobody/#1,2")));
    client.Feed(QStringLiteral(":irc.test 366 Tester #lab :End of NAMES list"));
    links().LinkTimerTick();
    client.clock.AdvanceMs(LinkRequests::kBotWaitMs + 1);
    links().LinkTimerTick();
    links().LinkTimerTick();
    ASSERT_EQ(changes.size(), 2u);
    for (const LinkedPack& pack : changes) {
        EXPECT_EQ(pack.Stage, LinkedPack::Phase::Failed);
        EXPECT_EQ(pack.Reason, "Nobody is not on #lab");
    }
    ASSERT_EQ(ended.size(), 1);
    EXPECT_FALSE(ended[0][0].toBool());
    EXPECT_TRUE(SentRequests().isEmpty());
}

TEST_F(LinkRequestsTest, AnOfferNotTakenOrALostConnectionEndsThePack) {
    Record();
    QSignalSpy ended(&links(), &LinkRequests::AllEnded);
    links().Take(Link(QStringLiteral("xdcc://irc.test/#lab/XDCC|Bot/#2,3")));
    links().LinkTimerTick();
    // A folder that cannot be made: the offer is refused, and nothing will arrive.
    client->general.Settings.path = QStringLiteral("/proc/no-such-folder/");
    client.Feed(QStringLiteral(":XDCC|Bot!~bot@127.0.0.1 PRIVMSG Tester :") + C1 +
                QStringLiteral("DCC SEND two.bin 2130706433 5000 2048") + C1);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().Stage, LinkedPack::Phase::Failed);
    EXPECT_TRUE(changes.back().Reason.startsWith(
        "Refused DCC offer of two.bin from XDCC|Bot: the download folder cannot be used"))
        << changes.back().Reason;

    links().LinkTimerTick();
    EXPECT_EQ(SentRequests(),
              (QStringList{"privmsg XDCC|Bot :xdcc send #2", "privmsg XDCC|Bot :xdcc send #3"}));
    client.socket->PeerClose();
    links().LinkTimerTick();
    EXPECT_EQ(changes.back().Number, 3);
    EXPECT_EQ(changes.back().Stage, LinkedPack::Phase::Failed);
    EXPECT_EQ(changes.back().Reason, "No connection to irc.test: the server closed the connection");
    ASSERT_EQ(ended.size(), 1);
}

// Nothing polls: the first step waits for nothing once taken, the request goes out when the
// channel's join and the bot are seen, and a wait is armed only where time is what ends it.
TEST_F(LinkRequestsTest, EachStepComesWithTheEventThatAllowsIt) {
    Record();
    links().Take(Link(QStringLiteral("xdcc://irc.test/#other/Fileserv/#7")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !links().LinkTimer().isActive(); }, 5000));
    EXPECT_TRUE(SentRequests().isEmpty());
    EXPECT_FALSE(links().LinkTimer().isActive()) << "nothing to wait for before the join";

    client.Feed(QStringLiteral(":irc.test 366 Tester #other :End of NAMES list"));
    ASSERT_TRUE(links().LinkTimer().isActive());
    EXPECT_EQ(links().LinkTimer().remainingTime(), 0) << "the step is due at once";
    // The step finds the bot missing and waits for it.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return links().LinkTimer().remainingTime() > LinkRequests::kBotWaitMs - 5000; },
        5000));

    client.Feed(QStringLiteral(":Fileserv!~f@127.0.0.1 JOIN :#other"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !changes.empty(); }, 5000));
    EXPECT_EQ(changes.back().Stage, LinkedPack::Phase::Requested);
    EXPECT_EQ(SentRequests(), QStringList{"privmsg Fileserv :xdcc send #7"});
    // The bot's answers are events of their own; the timer waits only for a request nobody
    // answers.
    ASSERT_TRUE(links().LinkTimer().isActive());
    EXPECT_GT(links().LinkTimer().remainingTime(), LinkRequests::kAnswerWaitMs - 5000);
}

// The server's ERROR line closes the connection without a socket event: with no reconnect to
// come, the pack ends on it.
TEST_F(LinkRequestsTest, AServerThatClosesTheLinkEndsThePack) {
    Record();
    client->general.Settings.reconnect = false;
    links().Take(Link(QStringLiteral("xdcc://irc.test/#lab/XDCC|Bot/#2")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return changes.size() == 1; }, 5000));
    client.Feed(QStringLiteral("ERROR :Closing Link: Tester[host] (Ping timeout)"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return changes.size() == 2; }, 5000));
    EXPECT_EQ(changes.back().Stage, LinkedPack::Phase::Failed);
    EXPECT_EQ(changes.back().Reason, "No connection to irc.test: Ping timeout");
}

// A bot that turns the request down in words the client does not know (iroffer-dinoex's "You
// already requested that pack", while it still holds the transfer of a run that was killed) is
// asked again after a while; one that never answers ends the pack after the last ask.
TEST_F(LinkRequestsTest, ARequestNobodyAnswersIsAskedAgainThenFails) {
    Record();
    links().Take(Link(QStringLiteral("xdcc://irc.test/#lab/XDCC|Bot/#2")));
    links().LinkTimerTick();
    ASSERT_EQ(SentRequests(), QStringList{"privmsg XDCC|Bot :xdcc send #2"});
    FromBot(QStringLiteral("** You already requested that pack"));
    client.clock.AdvanceMs(LinkRequests::kAnswerWaitMs - 1);
    links().LinkTimerTick();
    EXPECT_TRUE(SentRequests().isEmpty()) << "not before its time";
    for (int ask = 1; ask <= LinkRequests::kMostReRequests; ++ask) {
        client.clock.AdvanceMs(LinkRequests::kAnswerWaitMs);
        links().LinkTimerTick();
        EXPECT_EQ(SentRequests(), QStringList{"privmsg XDCC|Bot :xdcc send #2"}) << ask;
        EXPECT_EQ(LastLog(), "Requesting again two.bin");
    }
    ASSERT_EQ(changes.back().Stage, LinkedPack::Phase::Requested);
    client.clock.AdvanceMs(LinkRequests::kAnswerWaitMs);
    links().LinkTimerTick();
    EXPECT_EQ(changes.back().Stage, LinkedPack::Phase::Failed);
    EXPECT_EQ(changes.back().Reason, "No answer from XDCC|Bot to the request of #2");
    EXPECT_TRUE(SentRequests().isEmpty());
}

// A request the bot has answered (here: queued it) is never asked again, however long it waits.
TEST_F(LinkRequestsTest, AnAnsweredRequestIsNotAskedAgain) {
    Record();
    links().Take(Link(QStringLiteral("xdcc://irc.test/#lab/XDCC|Bot/#2")));
    links().LinkTimerTick();
    SentRequests();
    FromBot(QStringLiteral(
        "** All Slots Full, Added you to the main queue for pack 2 (\"two.bin\") in position 3. "
        "To Remove yourself at a later time type \"/MSG XDCC|Bot XDCC REMOVE\"."));
    for (int wait = 0; wait <= LinkRequests::kMostReRequests + 1; ++wait) {
        client.clock.AdvanceMs(LinkRequests::kAnswerWaitMs);
        links().LinkTimerTick();
    }
    EXPECT_TRUE(SentRequests().isEmpty());
    EXPECT_EQ(changes.back().Stage, LinkedPack::Phase::Queued);
}

TEST_F(LinkRequestsTest, ABadLinkFromElsewhereIsLoggedAndDropped) {
    links().TakeText(QStringLiteral("xdcc://irc.test/#lab/XDCC|Bot/#0"));
    EXPECT_EQ(LastLog(), "Not a pack link: not a pack number or range (1 to 32767): 0");
    EXPECT_TRUE(links().Idle());
}

// A client not connected connects to another server of a link over TLS for an xdccs:// link and
// plain for an xdcc:// one, whatever the profile said of its own server.
TEST(LinkRequests, TheLinkSaysWhetherTheConnectionIsEncrypted) {
    for (const bool tls : {true, false}) {
        TestClient client;
        client.ApplyTestSettings();
        client->general.Settings.tls = !tls;
        client->linkRequests.TakeText(
            QStringLiteral("%1://irc.other:6697/#lab/XDCC|Bot/#1").arg(tls ? "xdccs" : "xdcc"));
        ASSERT_EQ(client.notifier.pendingAnswers.size(), 1u);
        client.notifier.pendingAnswers.back()(true);
        EXPECT_EQ(client->general.Settings.tls, tls);
        EXPECT_EQ(client->general.Settings.server, "irc.other");
        EXPECT_EQ(client.socket->RemotePort, 6697);
        EXPECT_EQ(client.socket->State(), TcpSocket::sckConnecting);
    }
}

namespace {

QString Md5Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Pack 1 of XDCC|Bot (one.bin, 1024 bytes) asked for by a link; what follows is driven by the
// bot's lines and the transfer's own steps, and the pack's end is read from the changes alone.
class LinkOutcomes : public QueueFixture {
public:
    explicit LinkOutcomes(
        const QString& link = QStringLiteral("xdcc://irc.test/#lab/XDCC|Bot/#1")) {
        QObject::connect(&client->linkRequests, &LinkRequests::PackChanged, &client->linkRequests,
                         [this](const LinkedPack& pack) { changes.push_back(pack); });
        client->linkRequests.Take(ParseXdccLink(link).Link.value());
        client->linkRequests.LinkTimerTick();
    }
    void Offer(qint64 size = 1024) {
        client.Feed(QStringLiteral(":XDCC|Bot!~bot@127.0.0.1 PRIVMSG Tester :\x01"
                                   "DCC SEND one.bin 2130706433 5000 %1\x01")
                        .arg(size));
    }
    Transfer& Slot() { return client->transfers.TransferAt(TransferTable::kFirstSlot); }
    ScriptedSocket& DataSocket() { return *client.transferSockets.back(); }
    void Receive(const QByteArray& bytes) {
        Offer(data.size());
        DataSocket().Open();
        DataSocket().Receive(bytes);
    }
    void Completed(const QString& md5) {
        FromBot("** Transfer Completed (1 kB, 0.001 sec, 1000.0 kB/sec, md5sum: " + md5 + ")");
    }
    void CompletedWithoutASum(int kib = 1) {
        FromBot("** Transfer Completed (" + QString::number(kib) +
                " kB, 0.001 sec, 1000.0 kB/sec)");
    }
    // The wait after the last block, the flush and the checks beside the event loop.
    void Finish() {
        Slot().FinishWaitTick();
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                return Slot().Phase() != TransferPhase::Flushing && client->checks.Jobs().empty();
            },
            10000));
        QCoreApplication::processEvents();
    }
    std::vector<LinkedPack> changes;
    const QByteArray data = QByteArray(1024, 'x');
};

struct OutcomeCase {
    const char* name;
    std::function<void(LinkOutcomes&)> drive;
    LinkedPack::Phase stage;
    QString reason;
    bool verified = false;
};

}  // namespace

// Every end gleaner-get reports, as the pack's last change says it: done (checked or not), or
// failed with the reason its owner gave.
TEST(LinkRequestOutcomes, EachEndReachesThePackWithItsReason) {
    using Phase = LinkedPack::Phase;
    const QString md5 = Md5Of(QByteArray(1024, 'x'));
    const OutcomeCase cases[] = {
        {"arrived, the bot's sum matching",
         [&](LinkOutcomes& f) {
             f.Receive(f.data);
             f.Completed(md5);
             f.Finish();
         },
         Phase::Done,
         {},
         true},
        {"arrived without a sum, once the wait for a late one is over",
         [](LinkOutcomes& f) {
             f.Receive(f.data);
             f.Finish();
             ASSERT_EQ(f.changes.back().Stage, Phase::Receiving) << "not before the wait";
             f.client.clock.AdvanceMs(LinkRequests::kLateChecksumMs);
             f.client->linkRequests.LinkTimerTick();
         },
         Phase::Done,
         {}},
        {"arrived, the bot's notice without a sum ending the wait at once",
         [](LinkOutcomes& f) {
             f.Receive(f.data);
             f.Finish();
             ASSERT_EQ(f.changes.back().Stage, Phase::Receiving) << "not before the notice";
             f.CompletedWithoutASum();
         },
         Phase::Done,
         {}},
        {"the bot's late sum differs",
         [](LinkOutcomes& f) {
             f.Receive(f.data);
             f.Finish();
             f.Completed(Md5Of("other"));
             f.Finish();
         },
         Phase::Failed,
         "MD5 mismatch for one.bin: expected " + Md5Of("other") + ", received " + md5},
        {"arrived, the bot's late sum matching",
         [&](LinkOutcomes& f) {
             f.Receive(f.data);
             f.Finish();
             f.Completed(md5);
             f.Finish();
         },
         Phase::Done,
         {},
         true},
        {"the bot's sum differs",
         [](LinkOutcomes& f) {
             f.Receive(f.data);
             f.Completed(Md5Of("other"));
             f.Finish();
         },
         Phase::Failed,
         "MD5 mismatch for one.bin: expected " + Md5Of("other") + ", received " + md5},
        {"the file cannot be read back",
         [](LinkOutcomes& f) {
             f.Receive(f.data);
             FileVerdict unreadable{.What = FileVerdict::Kind::Unreadable,
                                    .Record = f.Slot().Record(),
                                    .Sum = {},
                                    .Expected = {},
                                    .Received = {},
                                    .Error = QStringLiteral("gone")};
             f.client->linkRequests.OnFileChecked(unreadable);
         },
         Phase::Failed, "Could not check one.bin: gone"},
        {"the bot sends more than it offered",
         [](LinkOutcomes& f) {
             f.Offer(4);
             f.DataSocket().Open();
             f.DataSocket().Receive("12345");
         },
         Phase::Failed,
         "XDCC|Bot sent more than the offered 4 bytes of one.bin; the transfer is closed"},
        {"the file cannot be written",
         [](LinkOutcomes& f) {
             const QString gone = f.client->general.Settings.path + QStringLiteral("gone");
             f.client->general.Settings.path = gone + QLatin1Char('/');
             f.Offer();
             // The folder was made for the offer, and is gone by the time the bot connects.
             ASSERT_TRUE(QDir(gone).removeRecursively());
             f.DataSocket().Open();
         },
         Phase::Failed, "Error writing one.bin: the download folder {folder} does not exist"},
        {"no data in time",
         [](LinkOutcomes& f) {
             f.Offer();
             f.Slot().ReceiveTimeoutTimerTick();
         },
         Phase::Failed, "Timeout receiving one.bin from XDCC|Bot"},
        {"the bot refuses",
         [](LinkOutcomes& f) { f.FromBot("** XDCC SEND denied, this pack is locked"); },
         Phase::Failed, "Refused: XDCC SEND denied, this pack is locked"},
        {"the bot ends the request",
         [](LinkOutcomes& f) {
             f.FromBot("** Sending you pack #1 (\"one.bin\"), which is 1KB");
             f.FromBot("** Closing Connection: Connection Lost");
         },
         Phase::Failed, "Connection Lost"},
        {"the offer is not taken",
         [](LinkOutcomes& f) {
             f.Bot().UserHost = QStringLiteral("~bot@far.example");
             f.client.Feed(
                 QStringLiteral(":XDCC|Bot!~bot@far.example PRIVMSG Tester :\x01"
                                "DCC SEND one.bin 2130706433 5000 1024\x01"));
         },
         Phase::Failed,
         "Refused DCC offer of one.bin from XDCC|Bot: the address 127.0.0.1 is a local one, and "
         "the bot is not"},
        {"the bot's next offer is not taken once the file began",
         [](LinkOutcomes& f) {
             f.Offer();
             f.DataSocket().Open();
             f.DataSocket().Receive("half");
             f.Bot().UserHost = QStringLiteral("~bot@far.example");
             f.client.Feed(
                 QStringLiteral(":XDCC|Bot!~bot@far.example PRIVMSG Tester :\x01"
                                "DCC SEND one.bin 2130706433 5001 1024\x01"));
         },
         Phase::Failed,
         "Refused DCC offer of one.bin from XDCC|Bot: the address 127.0.0.1 is a local one, and "
         "the bot is not"},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinkOutcomes f;
        QSignalSpy ended(&f.client->linkRequests, &LinkRequests::AllEnded);
        ASSERT_EQ(f.changes.size(), 1u);
        ASSERT_EQ(f.changes[0].Stage, Phase::Requested);
        c.drive(f);
        ASSERT_FALSE(f.changes.empty());
        const LinkedPack& last = f.changes.back();
        EXPECT_EQ(last.Stage, c.stage);
        // "{folder}" stands for the download folder as the case left it.
        EXPECT_EQ(last.Reason, QString(c.reason).replace(QStringLiteral("{folder}"),
                                                         f.client->general.Settings.path));
        EXPECT_EQ(last.Verified, c.verified);
        EXPECT_EQ(ended.size(), 1);
        if (c.stage == Phase::Done) {
            EXPECT_EQ(last.Position, 1024);
            EXPECT_EQ(last.FileName, "one.bin");
        }
    }
}

// An outcome or verdict of another transfer of the same pack (one the window began before, a
// late check of an earlier file) is not this request's end.
TEST(LinkRequestOutcomes, OnlyTheTransferTakingThePacksFileEndsIt) {
    LinkOutcomes f;
    f.Offer();
    f.DataSocket().Open();
    f.DataSocket().Receive(f.data.left(100));
    TransferRecord earlier = f.Slot().Record();
    earlier.Serial += 1000;
    f.client->linkRequests.OnTransferEnded(
        {.What = TransferOutcome::Kind::Failed, .Record = earlier, .Reason = QStringLiteral("x")});
    f.client->linkRequests.OnFileChecked({.What = FileVerdict::Kind::Mismatch,
                                          .Record = earlier,
                                          .Sum = QStringLiteral("MD5"),
                                          .Expected = QStringLiteral("a"),
                                          .Received = QStringLiteral("b"),
                                          .Error = {}});
    EXPECT_EQ(f.changes.back().Stage, LinkedPack::Phase::Receiving);
    f.DataSocket().Receive(f.data.mid(100));
    f.Finish();
    f.client.clock.AdvanceMs(LinkRequests::kLateChecksumMs);
    f.client->linkRequests.LinkTimerTick();
    EXPECT_EQ(f.changes.back().Stage, LinkedPack::Phase::Done);
}

// The wait for the bot's completion notice after a pack's file is down: as long as the notice
// takes to come, up to a short bound from a bot not known yet and a longer one from a bot that
// sent one before, and none at all from a bot that sent none for an earlier pack of the run.
TEST(LinkRequestOutcomes, ABotsNoticeIsWaitedForOnlyFromABotThatSendsThem) {
    using Phase = LinkedPack::Phase;
    for (const bool sends : {true, false}) {
        SCOPED_TRACE(sends);
        LinkOutcomes f(QStringLiteral("xdcc://irc.test/#lab/XDCC|Bot/#1,2"));
        f.Receive(f.data);
        f.Finish();
        ASSERT_EQ(f.changes.back().Stage, Phase::Receiving) << "a bot not known yet is waited for";
        if (sends) {
            f.CompletedWithoutASum();
        } else {
            f.client.clock.AdvanceMs(LinkRequests::kLateChecksumMs - 1);
            f.client->linkRequests.LinkTimerTick();
            ASSERT_EQ(f.changes.back().Stage, Phase::Receiving) << "up to the bound";
            f.client.clock.AdvanceMs(1);
            f.client->linkRequests.LinkTimerTick();
        }
        ASSERT_EQ(f.changes.back().Stage, Phase::Done);
        f.client->linkRequests.LinkTimerTick();
        ASSERT_EQ(f.changes.back().Number, 2);
        ASSERT_EQ(f.changes.back().Stage, Phase::Requested);

        f.client.Feed(
            QStringLiteral(":XDCC|Bot!~bot@127.0.0.1 PRIVMSG Tester :\x01"
                           "DCC SEND two.bin 2130706433 5001 2048\x01"));
        f.DataSocket().Open();
        f.DataSocket().Receive(QByteArray(2048, 'y'));
        f.Finish();
        EXPECT_EQ(f.changes.back().Stage, sends ? Phase::Receiving : Phase::Done);
        if (sends) {
            f.client.clock.AdvanceMs(LinkRequests::kLateChecksumMs);
            f.client->linkRequests.LinkTimerTick();
            EXPECT_EQ(f.changes.back().Stage, Phase::Receiving) << "a sender is waited for longer";
            f.client.clock.AdvanceMs(LinkRequests::kKnownSenderNoticeMs -
                                     LinkRequests::kLateChecksumMs);
            f.client->linkRequests.LinkTimerTick();
            EXPECT_EQ(f.changes.back().Stage, Phase::Done) << "a notice that does not come";
        }
        EXPECT_EQ(f.changes.back().Number, 2);
    }
}

// Where a link's packs are fetched, and whether the profile's login goes along.
TEST(LinkTargets, TheLoginGoesOnlyToTheProfilesOwnServer) {
    struct Case {
        const char* name;
        ServerAddress link;
        ServerAddress profile;
        ServerAddress server;
        bool withLogin;
    };
    const ServerAddress tlsProfile{"irc.home.net", 6697, true};
    const ServerAddress plainProfile{"irc.home.net", 6667, false};
    const Case cases[] = {
        {"another host",
         {"irc.other.net", 6667, false},
         tlsProfile,
         {"irc.other.net", 6667, false},
         false},
        {"another host over TLS",
         {"irc.other.net", 6697, true},
         tlsProfile,
         {"irc.other.net", 6697, true},
         false},
        {"the profile's TLS host by a plain link",
         {"IRC.home.net", 6667, false},
         tlsProfile,
         tlsProfile,
         true},
        {"the profile's TLS host on another port",
         {"irc.home.net", 7000, true},
         tlsProfile,
         tlsProfile,
         true},
        {"the profile's plain server",
         {"irc.home.net", 6667, false},
         plainProfile,
         plainProfile,
         true},
        {"the profile's plain server, raised to TLS",
         {"irc.home.net", 6667, true},
         plainProfile,
         {"irc.home.net", 6667, true},
         true},
        {"the profile's plain host on another port",
         {"irc.home.net", 6697, true},
         plainProfile,
         {"irc.home.net", 6697, true},
         false},
        // A fully qualified name ends in a dot: it is the same host.
        {"the profile's TLS host written with its final dot",
         {"irc.home.net.", 6667, false},
         tlsProfile,
         tlsProfile,
         true},
        {"the profile's plain server written with its final dot",
         {"IRC.home.net.", 6667, false},
         plainProfile,
         plainProfile,
         true},
        {"a host that only ends like the profile's",
         {"xirc.home.net.", 6667, false},
         plainProfile,
         {"xirc.home.net.", 6667, false},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkTarget target = TargetOf(c.link, c.profile);
        EXPECT_EQ(target.Server.Host, c.server.Host);
        EXPECT_EQ(target.Server.Port, c.server.Port);
        EXPECT_EQ(target.Server.Tls, c.server.Tls);
        EXPECT_EQ(target.WithLogin, c.withLogin);
    }
}

namespace {

// A profile with a SASL login on its own TLS server, irc.test:6697.
void WithLogin(TestClient& client) {
    client.ApplyTestSettings();
    Settings& settings = client->general.Settings;
    settings.port = 6697;
    settings.tls = true;
    settings.saslaccount = QStringLiteral("victim");
    settings.saslpassword = QStringLiteral("hunter2");
    settings.saslrequired = true;
}

// The scripted server's side of a connection that offers a SASL login.
QStringList RegisterOfferingSasl(TestClient& client) {
    client.socket->Open();
    client.Feed(QStringLiteral(":evil CAP * LS :multi-prefix sasl"));
    client.Feed(QStringLiteral(":evil CAP Tester ACK :multi-prefix"));
    return client.TakeSent();
}

}  // namespace

// A link from outside names a server of its own: nothing happens before the user's yes, the
// connection carries no login and no certificate, and the profile's server is back afterwards.
TEST(LinkRequests, ALinkToAnotherServerGetsNoLoginAndAsksFirst) {
    TestClient client;
    WithLogin(client);
    client->linkRequests.TakeText(QStringLiteral("xdcc://evil.test/#lab/XDCC|Bot/#1-2"));
    ASSERT_EQ(client.notifier.shown.size(), 1u);
    EXPECT_EQ(client.notifier.shown[0].text,
              "A link asks for packs #1, #2 of XDCC|Bot on #lab at evil.test:6667. Connect, join "
              "and download?");
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed) << "nothing before the answer";
    EXPECT_TRUE(client.TakeSent().isEmpty());

    client.notifier.pendingAnswers.back()(true);
    EXPECT_EQ(client.socket->RemoteHost, "evil.test");
    EXPECT_FALSE(client.socket->Tls.enabled);
    EXPECT_FALSE(client.socket->Tls.clientCertificate.has_value());
    const QStringList sent = RegisterOfferingSasl(client);
    EXPECT_TRUE(sent.filter(QStringLiteral("sasl"), Qt::CaseInsensitive).isEmpty())
        << sent.join(" | ").toStdString();
    EXPECT_TRUE(sent.filter(QStringLiteral("AUTHENTICATE")).isEmpty())
        << sent.join(" | ").toStdString();
    EXPECT_TRUE(sent.filter(QStringLiteral("hunter2")).isEmpty()) << sent.join(" | ").toStdString();
    EXPECT_FALSE(sent.filter(QStringLiteral("CAP END")).isEmpty()) << "registration goes on";

    client.socket->PeerClose();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->linkRequests.Idle(); }, 5000));
    const Settings& settings = client->general.Settings;
    EXPECT_EQ(settings.server, "irc.test");
    EXPECT_EQ(settings.port, 6697);
    EXPECT_TRUE(settings.tls);
    EXPECT_FALSE(settings.withoutLogin) << "the next Connect logs in at the profile's server";
}

// A plain link to the profile's TLS server keeps TLS and the profile's port, and logs in there;
// a link the user says no to does nothing.
TEST(LinkRequests, ALinkNeverLowersTheProfilesTls) {
    TestClient client;
    WithLogin(client);
    client->linkRequests.TakeText(QStringLiteral("xdcc://evil.test/#lab/XDCC|Bot/#1"));
    client.notifier.pendingAnswers.back()(false);
    EXPECT_EQ(client.socket->State(), TcpSocket::sckClosed);
    EXPECT_TRUE(client->linkRequests.Idle());

    client->linkRequests.TakeText(QStringLiteral("xdcc://IRC.TEST/#lab/XDCC|Bot/#1"));
    client.notifier.pendingAnswers.back()(true);
    EXPECT_EQ(client.socket->RemotePort, 6697);
    EXPECT_TRUE(client.socket->Tls.enabled);
    const QStringList sent = RegisterOfferingSasl(client);
    EXPECT_FALSE(sent.filter(QStringLiteral("CAP REQ :sasl")).isEmpty())
        << sent.join(" | ").toStdString();
}

// gleaner-get's run for a link: the same rule as the window's links.
TEST(LinkProfiles, ARunForAnotherServerCarriesNoLoginAndKeepsTheProfilesTls) {
    TestClient client;
    client.ApplyTestSettings();
    PreferencesWorkingCopy& prefs = client->prefs;
    const auto run = [&](const QString& host) {
        prefs.ServerName = QStringLiteral("irc.test");
        prefs.ServerPort = QStringLiteral("6697");
        prefs.chkTls = 1;
        ApplyLinkProfile(prefs, client->general, client->profiles,
                         {.server = host,
                          .port = 6667,
                          .tls = false,
                          .channel = QStringLiteral("#lab"),
                          .nick = {},
                          .folder = {}});
        return client->general.Settings;
    };
    const Settings other = run(QStringLiteral("evil.test"));
    EXPECT_EQ(other.server, "evil.test");
    EXPECT_FALSE(other.tls);
    EXPECT_TRUE(other.withoutLogin);
    const Settings own = run(QStringLiteral("irc.test"));
    EXPECT_EQ(own.port, 6697);
    EXPECT_TRUE(own.tls);
    EXPECT_FALSE(own.withoutLogin);
}

// A connection that cannot be made ends the packs with the socket's own words.
TEST(LinkRequests, AConnectionThatFailsEndsThePacksWithItsCause) {
    TestClient client;
    client.ApplyTestSettings();
    client->general.Settings.reconnect = false;
    std::vector<LinkedPack> changes;
    QObject::connect(&client->linkRequests, &LinkRequests::PackChanged, &client->linkRequests,
                     [&changes](const LinkedPack& pack) { changes.push_back(pack); });
    client->linkRequests.TakeText(QStringLiteral("xdcc://irc.test/#lab/XDCC|Bot/#1"));
    client.notifier.pendingAnswers.back()(true);
    client.socket->Fail(TcpSocket::kConnectionRefused, QStringLiteral("Connection refused"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changes.empty(); }, 5000));
    EXPECT_EQ(changes.back().Stage, LinkedPack::Phase::Failed);
    EXPECT_EQ(changes.back().Reason, "No connection to irc.test: Connection refused");
}

// A server that accepts and never welcomes, or never finishes its TLS handshake: the packs end
// once the registration time is over, with that cause, and no request went out.
TEST(LinkRequests, AServerThatNeverWelcomesEndsThePacksWithTheCause) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "silent server" : "stalled handshake");
        TestClient client;
        client.ApplyTestSettings();
        client->general.Settings.reconnect = false;
        std::vector<LinkedPack> changes;
        QObject::connect(&client->linkRequests, &LinkRequests::PackChanged, &client->linkRequests,
                         [&changes](const LinkedPack& pack) { changes.push_back(pack); });
        QSignalSpy ended(&client->linkRequests, &LinkRequests::AllEnded);
        client->linkRequests.TakeText(QStringLiteral("xdcc://irc.test/#lab/XDCC|Bot/#1,2"));
        client.notifier.pendingAnswers.back()(true);
        if (accepted) {
            client.socket->Open();
        }
        client->linkRequests.LinkTimerTick();
        EXPECT_TRUE(changes.empty());
        client.clock.AdvanceMs(ServerLink::kRegistrationTimeoutMs);
        client->link.RegistrationTimerTick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 5000));
        ASSERT_EQ(changes.size(), 2u);
        for (const LinkedPack& pack : changes) {
            EXPECT_EQ(pack.Stage, LinkedPack::Phase::Failed);
            EXPECT_EQ(pack.Reason, "No connection to irc.test: no welcome within 60 seconds");
        }
        EXPECT_FALSE(ended[0][0].toBool());
        EXPECT_TRUE(client.TakeSent().filter(QStringLiteral("xdcc")).isEmpty());
    }
}

// The bot's connection breaks mid-file, and the bot says nothing: the pack is asked for again
// and its partial resumed, three times; the fourth break ends it with where it stopped, and the
// file holds exactly the bytes that came.
TEST(LinkRequestOutcomes, ABrokenTransferIsAskedForAgainThreeTimesThenFails) {
    LinkOutcomes f;
    f.client->general.Settings.dccresume = 1;
    QSignalSpy ended(&f.client->linkRequests, &LinkRequests::AllEnded);
    const auto breakAfter = [&f](qint64 bytes) {
        f.DataSocket().Receive(f.data.left(bytes));
        f.DataSocket().PeerClose();
        f.Slot().CPSTimerTick();
    };
    const auto ctcp = [&f](const QString& text) {
        f.client.Feed(QStringLiteral(":XDCC|Bot!~bot@127.0.0.1 PRIVMSG Tester :\x01") + text +
                      QStringLiteral("\x01"));
    };
    f.client.TakeSent();
    f.Offer();
    f.DataSocket().Open();
    breakAfter(100);
    for (int again = 1; again <= LinkRequests::kMostReRequests; ++again) {
        SCOPED_TRACE(again);
        EXPECT_EQ(f.client.TakeSent(), QStringList{"privmsg XDCC|Bot :xdcc send #1"});
        ASSERT_EQ(f.changes.back().Stage, LinkedPack::Phase::Requested);
        EXPECT_TRUE(f.client.LogMessages().contains(
            QStringLiteral("Connection lost at %1 of 1024 bytes of one.bin: asking XDCC|Bot again "
                           "(%2 of 3)")
                .arg(100 * again)
                .arg(again)));
        EXPECT_TRUE(ended.isEmpty());
        f.Offer();
        EXPECT_EQ(f.client.TakeSent(), QStringList{QStringLiteral("PRIVMSG XDCC|Bot :\x01"
                                                                  "DCC RESUME one.bin 5000 %1\x01")
                                                       .arg(100 * again)});
        ctcp(QStringLiteral("DCC ACCEPT one.bin 5000 %1").arg(100 * again));
        f.DataSocket().Open();
        breakAfter(100);
    }
    ASSERT_EQ(ended.size(), 1);
    EXPECT_FALSE(ended[0][0].toBool());
    EXPECT_EQ(f.changes.back().Stage, LinkedPack::Phase::Failed);
    EXPECT_EQ(f.changes.back().Reason, "Connection lost at 400 of 1024 bytes");
    EXPECT_EQ(f.changes.back().Position, 400);
    EXPECT_TRUE(f.client.TakeSent().filter(QStringLiteral("xdcc send")).isEmpty())
        << "no fourth request";
    QFile file(QDir(f.client->general.Settings.path).filePath(QStringLiteral("one.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), f.data.left(400));
}

// A pack that cannot be asked for again (the bot has left) ends at once with where it stopped.
TEST(LinkRequestOutcomes, ABrokenTransferWhoseBotIsGoneFailsAtOnce) {
    LinkOutcomes f;
    QSignalSpy ended(&f.client->linkRequests, &LinkRequests::AllEnded);
    f.Offer();
    f.DataSocket().Open();
    f.DataSocket().Receive(f.data.left(300));
    f.client.Feed(QStringLiteral(":XDCC|Bot!~bot@127.0.0.1 QUIT :gone"));
    f.DataSocket().PeerClose();
    f.client.TakeSent();
    f.Slot().CPSTimerTick();
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(f.changes.back().Stage, LinkedPack::Phase::Failed);
    EXPECT_EQ(f.changes.back().Reason, "Connection lost at 300 of 1024 bytes");
    EXPECT_TRUE(f.client.TakeSent().filter(QStringLiteral("xdcc send")).isEmpty());
}
