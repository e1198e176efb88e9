/*
 * Checks how replies and the client's own messages are rationed by a token bucket driven by a
 * hand-moved clock. CTCP queries fed in as server lines pass the per-minute reply limits first and
 * then the bucket, while other tests call the bucket's Send and SendOwn directly. What the bucket
 * can pay for goes out at once; the rest waits until the clock has advanced and the bucket's timer
 * tick has run. Taking the sent lines also clears them, so the tests take the opening burst before
 * they look at what a later refill releases.
 */
#include <gtest/gtest.h>

#include "queues/QueueFixture.h"
#include "session/OutputBucket.h"

namespace {

// Both values go into one arg call, so a nick that itself contained %2 would not be filled in
// again by the target.
QString CtcpFrom(const QString& nick, const QString& target, const QString& query) {
    return QStringLiteral(":%1!u@example.test PRIVMSG %2 :").arg(nick, target) + C1 + query + C1;
}

}  // namespace

// A client that knows a bot with three packs; the bucket is full when a test begins.
class OutputBucketTest : public QueueFixture {
protected:
    // The target is the client's own nick, so this counts as a private query and the channel rule
    // does not apply.
    void PingFrom(const QString& nick) {
        client.Feed(CtcpFrom(nick, QStringLiteral("Tester"), QStringLiteral("PING 42")));
    }
    // Moves the clock on and lets the bucket's timer fire.
    QStringList SentAfterMs(qint64 ms) {
        // The order matters: the tick can only spend tokens for time that has already passed on
        // the clock. Lines sent earlier but not yet taken would be returned too.
        client.clock.AdvanceMs(ms);
        client->output.BucketTimerTick();
        return client.TakeSent();
    }
};

TEST_F(OutputBucketTest, TwentyCtcpPingsInOneBatchGiveAtMostTheBurst) {
    for (int i = 1; i <= 20; ++i) {
        // Each ping has its own nick, so the limit of two per sender plays no part and only the
        // overall six a minute counts.
        PingFrom(QStringLiteral("Asker%1").arg(i));
    }
    EXPECT_EQ(client.TakeSent(),
              (QStringList{"NOTICE Asker1 :\x01PING 42\x01", "NOTICE Asker2 :\x01PING 42\x01",
                           "NOTICE Asker3 :\x01PING 42\x01"}));
    EXPECT_EQ(client->output.WaitingCount(), 3) << "six a minute in all; the rest dropped";
    // One millisecond short of a refill releases nothing, which pins the exact moment of the next
    // token.
    EXPECT_TRUE(SentAfterMs(OutputBucket::kRefillMs - 1).isEmpty());
    EXPECT_EQ(SentAfterMs(1), QStringList{"NOTICE Asker4 :\x01PING 42\x01"});
    EXPECT_EQ(SentAfterMs(OutputBucket::kRefillMs).size(), 1);
    EXPECT_EQ(SentAfterMs(OutputBucket::kRefillMs).size(), 1);
    // Askers 1 to 3 went at once and 4 to 6 on one refill each; replies to 7 to 20 were not
    // queued, so ten more refills find nothing.
    EXPECT_TRUE(SentAfterMs(10 * OutputBucket::kRefillMs).isEmpty()) << "nothing more";
}

// At most two replies a minute to one sender and six in all; a minute later they are answered
// again.
TEST_F(OutputBucketTest, CtcpRepliesKeepToTheirLimitsAMinute) {
    for (int i = 0; i < 5; ++i) {
        PingFrom(QStringLiteral("Asker"));
    }
    EXPECT_EQ(client.TakeSent().size(), 2);
    client.clock.AdvanceMs(CtcpReplies::kLimitWindowMs);
    // The lower-case ping uses the first of the new minute's two replies, so only one of the next
    // two, spelled differently again, is answered.
    PingFrom(QStringLiteral("asker"));
    EXPECT_EQ(client.TakeSent(), QStringList{"NOTICE asker :\x01PING 42\x01"})
        << "the minute has passed; the nick is one in any letter case";
    PingFrom(QStringLiteral("ASKER"));
    PingFrom(QStringLiteral("Asker"));
    EXPECT_EQ(client.TakeSentOnceTheBucketEmpties().size(), 1);
}

TEST_F(OutputBucketTest, ACtcpToAChannelIsAnsweredOnlyForVersionAndPing) {
    const std::pair<const char*, bool> cases[] = {
        {"VERSION", true}, {"PING 7", true},    {"TIME", false},
        {"FINGER", false}, {"USERINFO", false},
    };
    for (const auto& [query, answered] : cases) {
        for (const char* target : {"#lab", "&local", "Tester"}) {
            // A whole limit window passes before each query, so a missing answer can only come
            // from the channel rule and not from the reply limits.
            client.clock.AdvanceMs(CtcpReplies::kLimitWindowMs);
            client.Feed(CtcpFrom(QStringLiteral("Asker"), QString::fromLatin1(target),
                                 QString::fromLatin1(query)));
            const bool toChannel = target[0] != 'T';
            // TIME to #lab expects 0 lines, TIME to Tester expects 1, and VERSION expects 1 for
            // every target.
            EXPECT_EQ(client.TakeSent().size(), answered || !toChannel ? 1 : 0)
                << query << " to " << target;
        }
    }
}

// Whatever waits in the bucket, the server's PING, the user's request and the paced queue keep
// their own timing, and the paced queue its order.
TEST_F(OutputBucketTest, PongTheUsersRequestAndThePacedQueueNeverWaitForIt) {
    for (int i = 1; i <= 6; ++i) {
        PingFrom(QStringLiteral("Asker%1").arg(i));
    }
    client.TakeSent();
    ASSERT_EQ(client->output.WaitingCount(), 3);
    // Empties the paced queue first, so that the tick counts below measure only the two joins; the
    // bound of 1000 keeps a stuck queue from hanging the test.
    for (int tick = 0; tick < 1000 && !client->view.CommandsList.IsEmpty(); ++tick) {
        client->commands.CommandsTimerTick();  // the join and the list request of the fixture
    }
    client.TakeSent();

    client.Feed(QStringLiteral("PING :irc.test"));
    EXPECT_EQ(client.TakeSent(), QStringList{"PONG :irc.test"});
    Request(2);
    EXPECT_EQ(client.TakeSent(), QStringList{"privmsg XDCC|Bot :xdcc send #2"});

    client->commands.QueueCommand(QStringLiteral("join #a"));
    client->commands.QueueCommand(QStringLiteral("join #b"));
    QStringList paced;
    // The first join must be out by tick 27 and the second by tick 54. Neither the clock nor the
    // bucket's timer moves here, so the three waiting replies stay put.
    for (int tick = 1; tick <= 2 * 27; ++tick) {
        client->commands.CommandsTimerTick();
        paced << client.TakeSent();
        if (tick == 27) {
            EXPECT_EQ(paced, QStringList{"join #a"});
        }
    }
    EXPECT_EQ(paced, (QStringList{"join #a", "join #b"}));
    EXPECT_EQ(client->output.WaitingCount(), 3) << "the clock stood still";
}

TEST_F(OutputBucketTest, LongLinesCostMore) {
    // A token covers up to 200 bytes: 198 characters plus CR LF make 200 and cost 1, 199 make 201
    // and cost 2. The cost stops at 3, which a full bucket can still pay, so even a 5000-character
    // line can go out.
    const std::pair<int, int> cases[] = {{10, 1},  {198, 1}, {199, 2},
                                         {398, 2}, {399, 3}, {5000, 3}};
    for (const auto& [characters, tokens] : cases) {
        // The line's bytes on the wire include its CR LF.
        EXPECT_EQ(OutputBucket::Cost(QString(characters, QLatin1Char('x'))), tokens) << characters;
    }
    // Each line is 302 bytes and costs two tokens. The first leaves one of three, so a single
    // refill is enough for the second.
    client->output.Send(QString(300, QLatin1Char('a')), QStringLiteral("A"));
    client->output.Send(QString(300, QLatin1Char('b')), QStringLiteral("B"));
    EXPECT_EQ(client.TakeSent().size(), 1) << "two tokens each: the second waits";
    EXPECT_TRUE(SentAfterMs(OutputBucket::kRefillMs - 1).isEmpty());
    EXPECT_EQ(SentAfterMs(1).size(), 1);
}

TEST_F(OutputBucketTest, WhatWaitsForAnEndedConnectionIsNeverSent) {
    // Three lines go at once and the last two wait, so there is something to discard when the link
    // closes.
    for (int i = 0; i < 5; ++i) {
        client->output.Send(QStringLiteral("NOTICE Someone :line %1").arg(i),
                            QStringLiteral("Someone"));
    }
    client.TakeSent();
    client->link.ConnectButtonClick();  // disconnects
    EXPECT_TRUE(SentAfterMs(60000).isEmpty());
    EXPECT_EQ(client->output.WaitingCount(), 0);
    client->output.Send(QStringLiteral("NOTICE Someone :while closed"), QStringLiteral("Someone"));
    EXPECT_EQ(client->output.WaitingCount(), 0) << "dropped at once";
}

TEST_F(OutputBucketTest, AFullBucketDropsWhatComesBeyondItsBound) {
    // Every line has its own sender, so the bound of two waiting per sender does not interfere.
    // The first kBurst go out, the next kMostWaiting wait and the last 10 are dropped, so the
    // newest lines lose.
    for (int i = 0; i < OutputBucket::kMostWaiting + OutputBucket::kBurst + 10; ++i) {
        client->output.Send(QStringLiteral("NOTICE Someone :line %1").arg(i),
                            QStringLiteral("Sender%1").arg(i));
    }
    EXPECT_EQ(client->output.WaitingCount(), OutputBucket::kMostWaiting);
    const QStringList sent = client.TakeSentOnceTheBucketEmpties();
    ASSERT_EQ(sent.size(), OutputBucket::kMostWaiting + OutputBucket::kBurst);
    EXPECT_EQ(sent.last(), QStringLiteral("NOTICE Someone :line %1")
                               .arg(OutputBucket::kMostWaiting + OutputBucket::kBurst - 1));
}

// One sender's lines wait two at a time at most; another sender's still get their turn.
TEST_F(OutputBucketTest, OneSenderCannotFillTheBucket) {
    for (int i = 0; i < 10; ++i) {
        client->output.Send(QStringLiteral("NOTICE A :%1").arg(i), QStringLiteral("A"));
    }
    client->output.Send(QStringLiteral("NOTICE B :0"), QStringLiteral("b"));
    client->output.Send(QStringLiteral("NOTICE B :1"), QStringLiteral("B"));
    client->output.Send(QStringLiteral("NOTICE B :2"), QStringLiteral("B"));
    EXPECT_EQ(client.TakeSent(), (QStringList{"NOTICE A :0", "NOTICE A :1", "NOTICE A :2"}));
    EXPECT_EQ(client->output.WaitingCount(), 4) << "two of A's, two of B's in any letter case";
    EXPECT_EQ(client.TakeSentOnceTheBucketEmpties(),
              (QStringList{"NOTICE A :3", "NOTICE A :4", "NOTICE B :0", "NOTICE B :1"}));
}

// The client's own lines go ahead of everyone's waiting ones, and one whose transfer no longer
// waits for it is never sent.
TEST_F(OutputBucketTest, OwnLinesGoFirstAndOnlyWhileWanted) {
    for (int i = 0; i < 5; ++i) {
        client->output.Send(QStringLiteral("NOTICE Other%1 :x").arg(i),
                            QStringLiteral("Other%1").arg(i));
    }
    client.TakeSent();
    bool stillWanted = true;
    // The condition is asked when the line's turn comes, not when it is queued: it still holds
    // here and turns false before the refill. It captures a local by reference, so that variable
    // must outlive the waiting line.
    client->output.SendOwn(QStringLiteral("PRIVMSG Bot :gone"), [&] { return stillWanted; });
    client->output.SendOwn(QStringLiteral("PRIVMSG Bot :mine"), [] { return true; });
    stillWanted = false;
    // One refill gives one token, yet the second own line goes out, so the unwanted line ahead of
    // it was skipped without using the token.
    EXPECT_EQ(SentAfterMs(OutputBucket::kRefillMs), QStringList{"PRIVMSG Bot :mine"});
    EXPECT_EQ(client.TakeSentOnceTheBucketEmpties(),
              (QStringList{"NOTICE Other3 :x", "NOTICE Other4 :x"}));

    for (int i = 0; i < OutputBucket::kMostWaiting + OutputBucket::kBurst; ++i) {
        client->output.Send(QStringLiteral("NOTICE Many%1 :x").arg(i),
                            QStringLiteral("Many%1").arg(i));
    }
    client.TakeSent();
    ASSERT_EQ(client->output.WaitingCount(), OutputBucket::kMostWaiting);
    // The count stays at the bound, so one waiting line of another sender gives up its place.
    client->output.SendOwn(QStringLiteral("PRIVMSG Bot :still mine"), [] { return true; });
    EXPECT_EQ(client->output.WaitingCount(), OutputBucket::kMostWaiting)
        << "a full bucket makes room for the client's own line";
    EXPECT_EQ(SentAfterMs(OutputBucket::kRefillMs), QStringList{"PRIVMSG Bot :still mine"});
}
