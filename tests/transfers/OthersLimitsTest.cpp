#include "support/ProcessStatus.h"
#include "transfers/DccOffers.h"
#include "transfers/TransferFixture.h"
#include "transfers/TransferTable.h"

namespace {

// Others (strangers, and a bot of the channel breaking off its pushes) try to use up what the
// user's own download needs: slots, the lines out, descriptors.
using OthersLimits = TransferFixture;

// Thirteen strangers with four passive offers each and twelve more with queries: none of it
// takes a slot or waits ahead of our answer, and the requested pack arrives.
TEST_F(OthersLimits, TheRequestedPackArrivesThroughAFloodOfOthers) {
    for (int n = 1; n <= 13; ++n) {
        for (int k = 1; k <= 4; ++k) {
            client.Feed(QStringLiteral(":Flood%1!~u@10.0.0.%1 PRIVMSG Tester :\x01"
                                       "DCC SEND f%1_%2.bin 2130706433 0 1024 %2\x01")
                            .arg(n)
                            .arg(k));
        }
    }
    for (int n = 1; n <= 12; ++n) {
        client.Feed(QStringLiteral(":Asker%1!~u@h PRIVMSG Tester :\x01VERSION\x01").arg(n));
    }
    EXPECT_EQ(client->transfers.SlotsHeld(), 0);
    client.TakeSent();

    Ctcp("DCC SEND p.bin 2130706433 0 2048 77");
    client.clock.AdvanceMs(OutputBucket::kRefillMs);
    client->output.BucketTimerTick();
    EXPECT_EQ(client.TakeSent(), QStringList{"PRIVMSG XDCC|Bot :\x01"
                                             "DCC SEND p.bin 2130706433 1025 2048 77\x01"})
        << "at the next token, ahead of the replies that wait";
    DataSocket().PeerConnects();
    DataSocket().Receive(Pattern(2048));
    Finish();
    EXPECT_EQ(ReadFile("p.bin"), Pattern(2048));
    EXPECT_TRUE(LastLog().startsWith("Successfully downloaded p.bin")) << LastLog().toStdString();
    EXPECT_EQ(FolderEntries(), QStringList{"p.bin"}) << "nothing of the strangers' was written";
}

// A requested bot that breaks off push after push holds at most its share of slots and
// descriptors, and each broken one lets its file go after a minute.
TEST_F(OthersLimits, BrokenPushesStayWithinTheLimitsAndLetTheirFilesGo) {
    const int before = OpenDescriptors();
    for (int i = 1; i <= 200; ++i) {
        Pack(1).Request.Queued = true;  // the request stays under way, as the bot keeps it
        Offer(QStringLiteral("push%1.bin").arg(i), 1024, 5000 + i);
        if (client.transferSockets.empty() || DataSocket().State() != TcpSocket::sckConnecting) {
            continue;
        }
        DataSocket().Open();
        DataSocket().Receive(Pattern(1));
        DataSocket().PeerClose();
        for (Transfer& transfer : client->transfers.Transfers()) {
            transfer.CPSTimerTick();
        }
    }
    EXPECT_EQ(client->transfers.SlotsHeld(), DccOffers::kMostPerBot)
        << "broken transfers count against the limits";
    EXPECT_LE(OpenDescriptors(), before + DccOffers::kMostPerBot);
    EXPECT_TRUE(
        LastLog().endsWith(QStringLiteral("%1 transfers from this bot are already under way")
                               .arg(DccOffers::kMostPerBot)))
        << LastLog().toStdString();

    for (Transfer& transfer : client->transfers.Transfers()) {
        transfer.BrokenEndTick();
    }
    EXPECT_EQ(client->transfers.SlotsHeld(), 0);
    EXPECT_LE(OpenDescriptors(), before);
    EXPECT_TRUE(client.sounds.played.isEmpty());
    EXPECT_EQ(FolderEntries().size(), static_cast<qsizetype>(DccOffers::kMostPerBot))
        << "each broken push's one byte is kept as its partial";
}

}  // namespace
