// The client against a real server and a real XDCC bot (Debian's ngircd and iroffer).
#include <gtest/gtest.h>

#include "e2e/LabPeers.h"

namespace {

// The bot joins about 20 s after logging on and lists its packs over several seconds.
constexpr int kWaitMs = 120000;

// Counts the rows whose first column is exactly this nick. Row 0 is skipped because the offers
// begin at row 1, so five offers need a grid of at least six rows.
int OfferRowsOf(const Grid& offers, const QString& nick) {
    int rows = 0;
    for (int row = 1; row < offers.Rows(); ++row) {
        rows += offers.CellText(row, 0) == nick ? 1 : 0;
    }
    return rows;
}

}  // namespace

TEST(Iroffer, ChannelIsJoinedAndEveryPackOfTheBotIsOffered) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    RealClient lab(QStringLiteral("Gleaner2"), peers.server.Port());
    Client& client = *lab.client;
    const Grid& channels = client.view.msgChannels;
    const Grid& offers = client.view.msgOffers;
    const int packs = static_cast<int>(LabPeers::kFiles.size());

    // The wait ends only on the exact count, which keeps the row checks below from reading a list
    // that is still coming in.
    client.link.ConnectButtonClick();
    ASSERT_TRUE(
        WaitUntil([&] { return OfferRowsOf(offers, LabPeers::kBotNick) == packs; }, kWaitMs))
        << lab.LogText() << "\n"
        << peers.bot.Log();

    EXPECT_EQ(channels.CellText(1, 0), LabPeers::kChannel);
    EXPECT_EQ(channels.CellText(1, 1), "Gleaner lab channel");
    EXPECT_EQ(channels.CellText(1, 2), "1") << "one serving bot";
    EXPECT_EQ(channels.CellText(1, 3), "1");
    EXPECT_EQ(channels.CellText(1, 4), "Joined");

    struct Expected {
        QString size;
        QString description;
    };
    // In the order of kFiles, one entry per file: the loop below runs to kFiles.size() and reads
    // expected[row - 1], so a file added there needs its entry here. The sizes are in whole units
    // of 1024, so 3000 bytes (2.93 KiB) appear as 3K.
    const Expected expected[] = {
        {"1K", "lab-1KiB.bin"},     {"3K", "lab-3000.bin"},   {"300K", "lab file with spaces.bin"},
        {"600K", "lab-600KiB.bin"}, {"20M", "lab-20MiB.bin"},
    };
    for (int row = 1; row <= packs; ++row) {
        const Expected& pack = expected[row - 1];
        EXPECT_EQ(offers.CellText(row, 0), LabPeers::kBotNick);
        EXPECT_EQ(offers.CellText(row, 1), pack.size) << row;
        EXPECT_EQ(offers.CellText(row, 2), pack.description);
        EXPECT_EQ(offers.CellForeColor(row, 2), OfferColours::Green) << "the bot has free slots";
        EXPECT_EQ(offers.CellText(row, 3), "1");
        EXPECT_EQ(offers.CellText(row, 4), "1");
        EXPECT_EQ(offers.CellText(row, 5), LabPeers::kChannel);
    }
    EXPECT_EQ(client.view.StatusBar.Text(),
              "Total possible bots:1. Total responded bots:1. Total serving bots:1");
    EXPECT_EQ(client.view.PossibleBotsList.Items(), QStringList{LabPeers::kBotNick});
    EXPECT_EQ(client.view.RespondedBotsList.Items(), QStringList{LabPeers::kBotNick});
    // Nothing on the way from connecting to the full list may raise a notification.
    EXPECT_TRUE(lab.notifier.shown.empty());
}
