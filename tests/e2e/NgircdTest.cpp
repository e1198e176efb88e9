// The client against a real IRC server (Debian's ngircd) on 127.0.0.1.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "e2e/LabPeers.h"

namespace {
constexpr int kWaitMs = 15000;
}

TEST(Ngircd, ConnectsRegistersAnswersPingAndQuits) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    RealClient lab(QStringLiteral("Gleaner"), peers.server.Port());
    Client& client = *lab.client;

    client.link.ConnectButtonClick();
    ASSERT_TRUE(
        WaitUntil([&] { return lab.ServerWindowHas(QStringLiteral(" 001 Gleaner ")); }, kWaitMs))
        << peers.server.Log();
    EXPECT_EQ(client.ServerConnection().State(), TcpSocket::sckConnected);
    // ngircd offers multi-prefix alone, and holds registration until the negotiation ends.
    EXPECT_EQ(lab.wire.ReceivedLinesWith(QStringLiteral(" CAP * LS :multi-prefix")).size(), 1);
    EXPECT_EQ(client.cap.Acknowledged(), QStringList{QStringLiteral("multi-prefix")});
    EXPECT_EQ(lab.wire.SentLinesWith(QStringLiteral("CAP END")).size(), 1);

    // The server checks on an idle client with a PING; the client answers at once, with the
    // PING's own parameter.
    ASSERT_TRUE(WaitUntil([&] { return lab.ServerWindowHas(QStringLiteral("PING :")); }, kWaitMs));
    ASSERT_TRUE(WaitUntil(
        [&] { return lab.ServerWindowHas(QStringLiteral("* PONG :irc.lab.local")); }, kWaitMs));

    QSignalSpy ended(&client.exitSequence, &ExitSequence::ProgramEnded);
    client.exitSequence.ExitButtonClick();
    ASSERT_TRUE(WaitUntil([&] { return ended.count() == 1; }, kWaitMs));
    EXPECT_TRUE(lab.LogHas(QStringLiteral("Logging off server. Please wait")));
    EXPECT_TRUE(lab.LogHas(QStringLiteral("Successfully disconnected from 127.0.0.1")))
        << lab.LogText();
    EXPECT_EQ(client.ServerConnection().State(), TcpSocket::sckClosed);
    EXPECT_TRUE(lab.notifier.shown.empty());
}
