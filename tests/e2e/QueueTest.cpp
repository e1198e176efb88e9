// Requests, queue notices and removal against the real bots, whose one slot another person holds.
// (Receiving the file comes with the transfers.)
#include <gtest/gtest.h>

#include "e2e/LabPeers.h"
#include "e2e/Probe.h"

namespace {

constexpr int kWaitMs = 120000;

// What differs between the two bots. listedPacks doubles as the number of the last pack, since
// packs count from 1.
struct Scenario {
    XdccBot& bot;
    QString botNick;
    QString channel;
    int listedPacks;
    QString probeNick;
    QHostAddress probeSource;
};

class QueueScenario {
public:
    // The nick takes the last letter of the probe's, so HolderA gives QueuerA and HolderB gives
    // QueuerB.
    QueueScenario(const Scenario& scenario, quint16 port)
        : s_(scenario),
          gleaner_(QStringLiteral("Queuer") + scenario.probeNick.right(1), port, scenario.channel) {
        gleaner_.client->general.Settings.trackqueues = 1;
    }

    Client& client() { return *gleaner_.client; }
    // Null until the client has an entry for the bot: FindBot gives 0 for an unknown nick.
    const BotEntry* Bot() {
        const int b = FindBot(client().tables.BotTable, s_.botNick);
        return b == 0 ? nullptr : &client().tables.BotTable[b];
    }
    // Valid only once Bot() is not null and n is within its packs; the first wait in Run sees to
    // both.
    const PackEntry& Pack(int n) { return Bot()->Packs[n]; }
    QString QueueCell(int n, int col) {
        return client().view.msgQueues.CellText(Pack(n).QueueRow, col);
    }
    // Column 3 holds the status, and column 6, read below, the place in the queue.
    bool StatusBecomes(int n, const QString& status) {
        return WaitUntil([&] { return QueueCell(n, 3) == status; }, kWaitMs);
    }
    QString Diagnostics() { return gleaner_.LogText() + "\nbot:\n" + s_.bot.Log(); }

    void Run(quint16 port) {
        client().link.ConnectButtonClick();
        ASSERT_TRUE(WaitUntil(
            [this] {
                const BotEntry* bot = Bot();
                // The bound is tested before Pack indexes the table. With five files this waits
                // until pack 5 has a row among the offers.
                return bot && bot->PacksUpperBound() >= s_.listedPacks &&
                       Pack(s_.listedPacks).OfferRow != 0;
            },
            kWaitMs))
            << Diagnostics();

        // Another person takes the bot's only slot and keeps it.
        Probe holder(s_.probeNick, s_.probeSource);
        ASSERT_TRUE(holder.LogOn(port, kWaitMs));
        holder.Send(QStringLiteral("PRIVMSG ") + s_.botNick + QStringLiteral(" :xdcc send #1"));
        // The offer must be out before the client asks for anything; otherwise the slot could
        // still be free and pack 2 would be sent instead of queued.
        ASSERT_TRUE(holder.WaitForOffer(s_.botNick, kWaitMs)) << s_.bot.Log();

        Grid& offers = client().view.msgOffers;
        offers.DoubleClickRow(Pack(2).OfferRow);
        ASSERT_TRUE(StatusBecomes(2, QStringLiteral("Queued on Bot"))) << Diagnostics();
        EXPECT_EQ(QueueCell(2, 6), "1") << "the place the bot reported";

        client().view.msgQueues.DoubleClickRow(Pack(2).QueueRow);
        // Read without waiting: the click itself sets this status, and the bot's answer, which
        // needs the event loop, turns it into "Removed" in the next step.
        EXPECT_EQ(QueueCell(2, 3), "Remove Requested");
        ASSERT_TRUE(StatusBecomes(2, QStringLiteral("Removed"))) << Diagnostics();

        // Shows that a removed pack can be asked for again, and puts it back in the queue for the
        // last step.
        offers.DoubleClickRow(Pack(2).OfferRow);
        ASSERT_TRUE(StatusBecomes(2, QStringLiteral("Queued on Bot"))) << Diagnostics();

        // The slot frees: the bot sends the queued pack.
        ASSERT_TRUE(holder.TakeOfferedFile(kWaitMs));
        ASSERT_TRUE(StatusBecomes(2, QStringLiteral("Receiving File"))) << Diagnostics();
        EXPECT_EQ(QueueCell(2, 4), "0 hr 0 min");
        // The place was "1" while queued and falls to "0" once the bot sends.
        EXPECT_EQ(QueueCell(2, 6), "0");
        EXPECT_TRUE(gleaner_.notifier.shown.empty());
    }

private:
    // A reference, so the caller's Scenario must outlive this object.
    const Scenario& s_;
    RealClient gleaner_;
};

}  // namespace

TEST(QueueOnRealBots, Iroffer) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    const Scenario scenario{peers.bot,
                            LabPeers::kBotNick,
                            LabPeers::kChannel,
                            static_cast<int>(LabPeers::kFiles.size()),
                            QStringLiteral("HolderA"),
                            QHostAddress(QStringLiteral("127.0.0.12"))};
    QueueScenario(scenario, peers.server.Port()).Run(peers.server.Port());
}

TEST(QueueOnRealBots, Dinoex) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    // Skips only when no binary is named. A binary that is named but does not start fails the test
    // at the assertion below.
    if (!peers.dinoFailure.isEmpty() && LabPeers::DinoexProgram().isEmpty()) {
        GTEST_SKIP() << peers.dinoFailure.toStdString();
    }
    ASSERT_TRUE(peers.dinoFailure.isEmpty()) << peers.dinoFailure;
    const Scenario scenario{peers.dino,
                            LabPeers::kDinoNick,
                            LabPeers::kDinoAskChannel,
                            static_cast<int>(LabPeers::kDinoFiles.size()),
                            QStringLiteral("HolderB"),
                            QHostAddress(QStringLiteral("127.0.0.13"))};
    QueueScenario(scenario, peers.server.Port()).Run(peers.server.Port());
}
