// Links in the running client, driven by lines and tick calls: a listed pack is requested through
// its row as a double-click does, once; a bot of a channel the profile lacks, whose nick no filter
// names, is joined, found and asked by number; its refusal ends the pack with its words and frees
// the bot for the next; a bot that never shows ends its packs.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "queues/QueueFixture.h"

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
    EXPECT_EQ(changes.back().Reason, "Invalid Pack Number, Try Again");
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
    EXPECT_EQ(changes.back().Reason, "No connection to irc.test");
    ASSERT_EQ(ended.size(), 1);
}

TEST_F(LinkRequestsTest, ABadLinkFromElsewhereIsLoggedAndDropped) {
    links().TakeText(QStringLiteral("xdcc://irc.test/#lab/XDCC|Bot/#0"));
    EXPECT_EQ(LastLog(), "Not a pack link: not a pack number or range (1 to 32767): 0");
    EXPECT_TRUE(links().Idle());
}

// A client not connected connects to the link's server, over TLS for an xdccs:// link and plain
// for an xdcc:// one, whatever the profile said.
TEST(LinkRequests, TheLinkSaysWhetherTheConnectionIsEncrypted) {
    for (const bool tls : {true, false}) {
        TestClient client;
        client.ApplyTestSettings();
        client->general.Settings.tls = !tls;
        client->linkRequests.TakeText(
            QStringLiteral("%1://irc.other:6697/#lab/XDCC|Bot/#1").arg(tls ? "xdccs" : "xdcc"));
        EXPECT_EQ(client->general.Settings.tls, tls);
        EXPECT_EQ(client->general.Settings.server, "irc.other");
        EXPECT_EQ(client.socket->RemotePort, 6697);
        EXPECT_EQ(client.socket->State(), TcpSocket::sckConnecting);
    }
}
