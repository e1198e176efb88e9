// The client against iroffer-dinoex, the bot that most XDCC channels run, on a real server.
#include <gtest/gtest.h>

#include "e2e/LabPeers.h"

namespace {

// The bot joins about 21 s after logging on; its channel list comes at the change of a minute,
// and a list asked for by message leaves a line every second or two.
constexpr int kWaitMs = 150000;

QStringList OffersOf(const Grid& offers, const QString& nick) {
    QStringList rows;
    for (int row = 1; row < offers.Rows(); ++row) {
        if (offers.CellText(row, 0) != nick) {
            continue;
        }
        QStringList cells;
        for (int col = 1; col <= 5; ++col) {
            cells << offers.CellText(row, col);
        }
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

}  // namespace

// One client asks the bot for its list (active mode) on a channel where the bot posts none, so
// that only the bot's answer can fill its grid; another only reads the list the bot posts to its
// own channel (passive mode). Both end with every pack in the offers grid.
TEST(Dinoex, ListAskedForAndListPostedToTheChannelFillTheGrid) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    if (!peers.dinoFailure.isEmpty() && LabPeers::DinoexProgram().isEmpty()) {
        GTEST_SKIP() << peers.dinoFailure.toStdString();
    }
    ASSERT_TRUE(peers.dinoFailure.isEmpty()) << peers.dinoFailure;

    RealClient asker(QStringLiteral("DinoAsker"), peers.server.Port(), LabPeers::kDinoAskChannel);
    RealClient watcher(QStringLiteral("DinoWatcher"), peers.server.Port(), LabPeers::kDinoChannel);
    watcher.client->general.Settings.passive = 1;
    asker.client->link.ConnectButtonClick();
    watcher.client->link.ConnectButtonClick();

    const QString bot = LabPeers::kDinoNick;
    const auto expected = [](const QString& channel) {
        return QStringList{
            "1K | lab-1KiB.bin | 1 | 1 | " + channel,
            "600K | lab-600KiB.bin | 1 | 1 | " + channel,
            "300K | lab file with spaces.bin | 1 | 1 | " + channel,
            QStringLiteral("2K | l\u00e4b-\u00f1\u00e4m\u00e9-\u00fcber.bin | 1 | 1 | ") + channel,
            "20M | lab-20MiB.bin | 1 | 1 | " + channel,
        };
    };
    const auto complete = [&](RealClient& lab) {
        return OffersOf(lab.client->view.msgOffers, bot).size() >=
               static_cast<qsizetype>(LabPeers::kDinoFiles.size());
    };
    ASSERT_TRUE(WaitUntil([&] { return complete(asker) && complete(watcher); }, kWaitMs))
        << "asker:\n"
        << asker.LogText() << "\nwatcher:\n"
        << watcher.LogText() << "\nbot:\n"
        << peers.dino.Log();

    const std::pair<RealClient*, QString> clients[] = {
        {&asker, LabPeers::kDinoAskChannel},
        {&watcher, LabPeers::kDinoChannel},
    };
    for (const auto& [lab, channel] : clients) {
        const Client& client = *lab->client;
        EXPECT_EQ(OffersOf(client.view.msgOffers, bot), expected(channel));
        const int found = FindBot(client.tables.BotTable, bot);
        ASSERT_NE(found, 0);
        EXPECT_EQ(client.tables.BotTable[found].RequestMethod, "msg");
        EXPECT_EQ(client.tables.BotTable[found].AdLine, "Gleaner lab bot 3 credit line");
        EXPECT_TRUE(lab->notifier.shown.empty());
    }
}
