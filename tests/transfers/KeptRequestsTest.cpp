// Requests under way survive a restart: a bot that sends a pack the user asked for before the
// program ended is still answering a request of ours, and its offer is taken without a question;
// any other offer still asks. The kept list is the user's alone, bounded, and forgets what it
// cannot read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "offers/Tables.h"
#include "platform/BackgroundPools.h"
#include "support/LoggedReplaceSteps.h"
#include "support/TestClient.h"
#include "transfers/KeptRequests.h"
#include "transfers/Transfer.h"

namespace {

const QString kBot = QStringLiteral("XDCC|Bot");
const QString kBotHost = QStringLiteral("~bot@127.0.0.1");
constexpr qint64 kHourMs = 60LL * 60 * 1000;

// A client that knows XDCC|Bot on #lab and its list, on the server and with the bot's user@host
// each run names.
class RestartRig {
public:
    void Connect(const QString& server = QStringLiteral("irc.test"),
                 const QString& botHost = kBotHost) {
        botHost_ = botHost;
        TestProfile profile;
        profile.server = server;
        ApplyTestProfile(*client, profile);
        client->general.Settings.trackqueues = 1;
        client.ConnectAndRegister();
        client.Feed(QStringLiteral(":%1 001 Tester :Welcome").arg(server));
        client.Feed(QStringLiteral(":%1 353 Tester = #lab :%2").arg(server, kBot));
    }
    void FromBot(const QString& text) {
        client.Feed(QStringLiteral(":%1!%2 NOTICE Tester :%3").arg(kBot, botHost_, text));
    }
    void ListPacks() {
        FromBot(QStringLiteral("** To request a file type: \"/msg XDCC|Bot xdcc send #x\" **"));
        FromBot(QStringLiteral("** 2 packs **  0 of 1 slot open"));
        FromBot(QStringLiteral("#1 0x [1K] one.bin"));
        FromBot(QStringLiteral("#2 0x [2K] two.bin"));
    }
    void AskForPackOne() { AskForPack(*client, kBot, 1); }
    // The bot's slots are full: the request waits in its queue.
    void QueuedNotice() {
        FromBot(QStringLiteral("*** All Slots Full, Added you to the main queue in position 3"));
    }
    // Pack 1 asked for and queued at the bot.
    void QueuePackAtTheBot() {
        ListPacks();
        AskForPackOne();
        QueuedNotice();
    }
    void Offer(const QString& name) {
        client.Feed(QStringLiteral(":%1!%2 PRIVMSG Tester :\x01"
                                   "DCC SEND %3 2130706433 5000 1024\x01")
                        .arg(kBot, botHost_, name));
    }
    Transfer& Slot() { return client->transfers.TransferAt(10); }
    bool Taken() { return client->transfers.UpperBound() >= 10 && Slot().Record().InUse; }
    QString KeptFile() { return KeptRequests::FileIn(client.dataDir.path()); }

    TestClient client;

private:
    QString botHost_ = kBotHost;
};

// Each run: what happened before the restart, where the new run connects and who offers what.
TEST(KeptRequests, AnOfferIsTakenOnlyWhenItAnswersAKeptRequest) {
    enum class Before { Asked, Queued, QueuedThenRemoved, Nothing };
    const struct Case {
        const char* name;
        Before before;
        QString server;
        QString botHost;
        qint64 laterMs;
        QString offered;
        bool taken;
    } cases[] = {
        {"the kept request", Before::Queued, "irc.test", kBotHost, 23 * kHourMs, "one.bin", true},
        {"a request only asked", Before::Asked, "irc.test", kBotHost, 0, "one.bin", true},
        {"server and file named in another case", Before::Queued, "IRC.test", kBotHost, 0,
         "One.BIN", true},
        {"the bot from another host", Before::Queued, "irc.test", "~bot@10.9.9.9", 0, "one.bin",
         false},
        {"another server", Before::Queued, "irc.other", kBotHost, 0, "one.bin", false},
        {"another file", Before::Queued, "irc.test", kBotHost, 0, "two.bin", false},
        {"a request over a day old", Before::Queued, "irc.test", kBotHost, 25 * kHourMs, "one.bin",
         false},
        {"a request the bot ended", Before::QueuedThenRemoved, "irc.test", kBotHost, 0, "one.bin",
         false},
        {"no request", Before::Nothing, "irc.test", kBotHost, 0, "one.bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartRig run;
        run.Connect();
        run.ListPacks();
        if (c.before != Before::Nothing) {
            run.AskForPackOne();
        }
        if (c.before == Before::Queued || c.before == Before::QueuedThenRemoved) {
            run.QueuedNotice();
        }
        if (c.before == Before::QueuedThenRemoved) {
            run.FromBot(
                QStringLiteral("Removed you from the queue for \"one.bin\", you waited 1 "
                               "minute."));
        }
        run.client.Restart();
        run.client.clock.AdvanceMs(c.laterMs);
        run.Connect(c.server, c.botHost);
        run.Offer(c.offered);
        EXPECT_EQ(run.Taken(), c.taken);
        EXPECT_EQ(run.client.notifier.shown.size(), c.taken ? 0u : 1u)
            << "an offer not taken asks the user";
    }
}

// The user queues a pack, quits and starts again; the bot's offer then arrives unasked, and once
// its transfer is over, however it ends, the request is no longer kept.
TEST(KeptRequests, APackQueuedBeforeARestartArrivesWithoutAQuestion) {
    const struct {
        const char* name;
        std::function<void(RestartRig&)> end;
    } endings[] = {
        {"it arrives",
         [](RestartRig& rig) {
             ScriptedSocket& data = *rig.client.transferSockets.back();
             data.Open();
             data.Receive(QByteArray(1024, 'x'));
             rig.Slot().FinishWaitTick();
             EXPECT_TRUE(QTest::qWaitFor(
                 [&rig] { return rig.Slot().Phase() != TransferPhase::Flushing; }, 10000));
             EXPECT_TRUE(
                 rig.client.LogMessages().last().startsWith("Successfully downloaded one.bin"));
         }},
        {"it times out", [](RestartRig& rig) { rig.Slot().ReceiveTimeoutTimerTick(); }},
        {"the user cancels it",
         [](RestartRig& rig) { rig.client->windowActions.CancelButtonClick(rig.Slot().Ticket()); }},
        {"the user cancels and deletes it",
         [](RestartRig& rig) {
             rig.client->windowActions.CancelAndDeleteButtonClick(rig.Slot().Ticket());
             rig.client.notifier.pendingAnswers.back()(true);
             rig.client.notifier.shown.clear();
         }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        RestartRig rig;
        rig.Connect();
        rig.QueuePackAtTheBot();
        ASSERT_EQ(rig.client->keptRequests.Entries().size(), 1u);
        const KeptRequest& kept = rig.client->keptRequests.Entries()[0];
        EXPECT_EQ(kept.Server, "irc.test");
        EXPECT_EQ(kept.Bot, kBot);
        EXPECT_EQ(kept.UserHost, kBotHost);
        EXPECT_EQ(kept.PackNumber, 1);
        EXPECT_EQ(kept.Name, "one.bin");
        EXPECT_EQ(kept.Asked, rig.client.clock.Now());

        rig.client.Restart();
        ASSERT_EQ(rig.client->keptRequests.Entries().size(), 1u)
            << "read back from the data folder";
        rig.Connect();
        rig.Offer("one.bin");
        EXPECT_TRUE(rig.client.notifier.shown.empty());
        ASSERT_TRUE(rig.Taken());
        EXPECT_EQ(rig.Slot().Record().Nick, kBot);
        EXPECT_EQ(rig.Slot().Record().FileName, "one.bin");
        EXPECT_EQ(rig.client->keptRequests.Entries().size(), 1u) << "kept while the file comes";

        ending.end(rig);
        EXPECT_FALSE(rig.Taken());
        EXPECT_TRUE(rig.client->keptRequests.Entries().empty()) << "over as its transfer is";

        rig.client.Restart();
        rig.Connect();
        rig.Offer("one.bin");
        EXPECT_FALSE(rig.Taken());
        EXPECT_EQ(rig.client.notifier.shown.size(), 1u) << "nothing is expected any more";
    }
}

// A download that broke off is asked for again: a request under way anew, kept as asked then
// (here a day after the first ask, which alone would have run out).
TEST(KeptRequests, AnAutoResumeIsKeptAsAskedAgain) {
    RestartRig rig;
    rig.Connect();
    rig.client->general.Settings.autoresume = 1;
    rig.ListPacks();
    rig.AskForPackOne();
    rig.Offer("one.bin");
    ASSERT_TRUE(rig.Taken());
    ScriptedSocket& data = *rig.client.transferSockets.back();
    data.Open();
    data.Receive(QByteArray(600, 'x'));
    data.PeerClose();
    rig.Slot().CPSTimerTick();
    rig.client.clock.AdvanceMs(25 * kHourMs);
    rig.client->autoResume.tmrAutoResumeTick(rig.Slot());
    ASSERT_EQ(rig.client.LogMessages().last(), "Auto-Resuming one.bin");

    rig.client.Restart();
    rig.Connect();
    rig.Offer("one.bin");
    EXPECT_TRUE(rig.Taken());
    EXPECT_TRUE(rig.client.notifier.shown.empty());
}

TEST(KeptRequests, TheKeptListIsTheUsersAlone) {
    RestartRig rig;
    rig.Connect();
    rig.QueuePackAtTheBot();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(rig.KeptFile()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// What cannot be read counts as no request, which is safe: the offer is asked about.
TEST(KeptRequests, ADamagedListReadsAsNoneAndIsSaid) {
    RestartRig rig;
    for (const QByteArray& damaged :
         {QByteArray("[{\"server\": \"irc.test\""), QByteArray("{\"server\": \"irc.test\"}")}) {
        QFile file(rig.KeptFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        rig.client.Restart();
        EXPECT_TRUE(rig.client->keptRequests.Entries().empty());
        EXPECT_EQ(rig.client.LogMessages()
                      .filter("Requests under way: " + rig.KeptFile() +
                              " was damaged; no request is taken from it")
                      .size(),
                  1)
            << rig.client.LogMessages().join('\n').toStdString();
    }
}

class KeptListTest : public ::testing::Test {
public:
    static KeptRequest Request(int pack) {
        return {.Server = "irc.test",
                .Bot = kBot,
                .UserHost = kBotHost,
                .PackNumber = pack,
                .Name = QStringLiteral("pack%1.bin").arg(pack),
                .Asked = {}};
    }

protected:
    KeptRequests Reread() { return KeptRequests(dir.path(), clock, WriteMode::Inline, pools); }
    static std::vector<int> Packs(const KeptRequests& kept) {
        std::vector<int> packs;
        for (const KeptRequest& request : kept.Entries()) {
            packs.push_back(request.PackNumber);
        }
        return packs;
    }
    QTemporaryDir dir;
    ManualClock clock;
    BackgroundPools pools;
};

// At most the newest kMost, each for a day after it was last asked; the file says the same.
TEST_F(KeptListTest, TheNewestAreKeptForADay) {
    KeptRequests kept(dir.path(), clock, WriteMode::Inline, pools);
    for (int pack = 1; pack <= KeptRequests::kMost + 1; ++pack) {
        kept.Keep(Request(pack));
        clock.AdvanceMs(1000);
    }
    ASSERT_EQ(kept.Entries().size(), static_cast<size_t>(KeptRequests::kMost));
    EXPECT_EQ(kept.Entries().front().PackNumber, 2) << "the oldest went";
    EXPECT_EQ(Packs(Reread()), Packs(kept));

    // Pack 2, still queued at the bot an hour on, is kept as asked anew; the rest run out.
    clock.AdvanceMs(kHourMs);
    kept.Keep(Request(2));
    clock.AdvanceMs(KeptRequests::kKeptSecs * 1000 - kHourMs / 2);
    EXPECT_EQ(Packs(Reread()), std::vector<int>{2});
    EXPECT_EQ(kept.Find("irc.test", kBot, kBotHost, "pack3.bin"), nullptr);
    EXPECT_NE(kept.Find("irc.test", kBot, kBotHost, "pack2.bin"), nullptr);
}

// A list written by hand or by another version is read whole and held to the same bound.
TEST_F(KeptListTest, AListOverTheBoundKeepsItsNewest) {
    QByteArray text = "[";
    for (int pack = 1; pack <= KeptRequests::kMost + 50; ++pack) {
        text += QStringLiteral(R"({"server": "irc.test", "bot": "XDCC|Bot", "pack": %1, )"
                               R"("name": "pack%1.bin", "asked": %2},)")
                    .arg(pack)
                    .arg(clock.Now().toSecsSinceEpoch())
                    .toUtf8();
    }
    text += R"({"server": "", "bot": "XDCC|Bot", "pack": 9, "name": "x", "asked": 0}])";
    QFile file(KeptRequests::FileIn(dir.path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    const KeptRequests kept = Reread();
    EXPECT_TRUE(kept.Error().isEmpty());
    ASSERT_EQ(kept.Entries().size(), static_cast<size_t>(KeptRequests::kMost));
    EXPECT_EQ(kept.Entries().front().PackNumber, 51);
    EXPECT_EQ(kept.Entries().back().PackNumber, KeptRequests::kMost + 50);
    EXPECT_NE(kept.Find("irc.test", kBot, "~any@host", "pack60.bin"), nullptr)
        << "no user@host was kept, so any is the bot's";
}

// The list is replaced as the record is: each step failing in turn says so and leaves a whole
// list, the one before or, once it was renamed into place, the new one.
TEST(KeptList, AFailedReplacementLeavesAWholeList) {
    // The steps that can fail, counted on a list replaced once.
    int steps = 0;
    {
        QTemporaryDir counted;
        ManualClock clock;
        BackgroundPools pools;
        KeptRequests(counted.path(), clock, WriteMode::Inline, pools)
            .Keep(KeptListTest::Request(1));
        const auto logged = std::make_shared<LoggedReplaceSteps>(counted.path());
        KeptRequests(counted.path(), clock, WriteMode::Inline, pools, logged)
            .Keep(KeptListTest::Request(2));
        steps = logged->journal->Taken();
    }
    ASSERT_GT(steps, 3);
    for (int failAt = 0; failAt < steps; ++failAt) {
        SCOPED_TRACE(failAt);
        QTemporaryDir dir;
        ManualClock clock;
        BackgroundPools pools;
        KeptRequests(dir.path(), clock, WriteMode::Inline, pools).Keep(KeptListTest::Request(1));
        const auto failing = std::make_shared<LoggedReplaceSteps>(dir.path());
        failing->journal->Begin(failAt);
        {
            KeptRequests kept(dir.path(), clock, WriteMode::Inline, pools, failing);
            kept.Keep(KeptListTest::Request(2));
            EXPECT_FALSE(kept.Error().isEmpty())
                << failing->journal->Log().join(", ").toStdString();
        }
        const KeptRequests reread(dir.path(), clock, WriteMode::Inline, pools);
        EXPECT_TRUE(reread.Error().isEmpty() ||
                    reread.Error().endsWith(" the last good copy " +
                                            KeptRequests::FileIn(dir.path()) + ".bak is used"))
            << reread.Error().toStdString();
        ASSERT_FALSE(reread.Entries().empty());
        EXPECT_EQ(reread.Entries().front().PackNumber, 1);
    }
}

}  // namespace
