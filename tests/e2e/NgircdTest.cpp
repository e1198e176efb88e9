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

namespace {

// Sets the client to connect over TLS and waits for its welcome.
bool RegistersOverTls(RealClient& lab, const QString& nick) {
    lab.client->general.Settings.tls = true;
    lab.client->link.ConnectButtonClick();
    return WaitUntil([&] { return lab.ServerWindowHas(" 001 " + nick + " "); }, kWaitMs);
}

}  // namespace

// The lab server's certificate comes from the test authority, which the client trusts: no
// question, and the whole session runs encrypted.
TEST(Ngircd, RegistersOverTlsWithACertificateOfATrustedAuthorityAndJoins) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    RealClient lab(QStringLiteral("GleanTls"), peers.server.TlsPort());
    ASSERT_TRUE(RegistersOverTls(lab, QStringLiteral("GleanTls")))
        << lab.LogText() << peers.server.Log();
    ASSERT_TRUE(WaitUntil(
        [&] { return lab.ServerWindowHas(QStringLiteral(" 366 GleanTls #lab ")); }, kWaitMs))
        << lab.LogText();
    EXPECT_FALSE(lab.wire.SentLinesWith(QStringLiteral("join #lab")).isEmpty());
    EXPECT_FALSE(lab.wire.ReceivedLinesWith(QStringLiteral("JOIN :#lab")).isEmpty());
    const QStringList log = lab.LogText().split('\n');
    EXPECT_EQ(log.filter(QStringLiteral("Encrypted connection: TLSv1.")).size(), 1)
        << lab.LogText();
    EXPECT_TRUE(lab.notifier.shown.empty());
    EXPECT_TRUE(peers.server.Log().contains(QStringLiteral("initialized TLS")));
}

// A server of its own with a self-signed certificate: refused once, then trusted by its
// fingerprint, after which the client registers.
TEST(Ngircd, ASelfSignedServerIsRefusedThenTrustedByItsFingerprint) {
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    using Kind = TestCertificates::Kind;
    NgircdServer selfSigned;
    selfSigned.OfferTls(peers.certificates.CertificateFile(Kind::SelfSigned),
                        peers.certificates.KeyFile(Kind::SelfSigned));
    QString error;
    ASSERT_TRUE(selfSigned.Start(&error)) << error;
    RealClient lab(QStringLiteral("GleanSelf"), selfSigned.TlsPort());

    lab.client->general.Settings.tls = true;
    lab.client->link.ConnectButtonClick();
    ASSERT_TRUE(WaitUntil([&] { return lab.notifier.pendingAnswers.size() == 1; }, kWaitMs))
        << lab.LogText();
    EXPECT_EQ(lab.client->ServerConnection().State(), TcpSocket::sckClosed);
    lab.notifier.pendingAnswers.back()(false);
    EXPECT_EQ(lab.client->ServerConnection().State(), TcpSocket::sckClosed);

    lab.client->link.ConnectButtonClick();
    ASSERT_TRUE(WaitUntil([&] { return lab.notifier.pendingAnswers.size() == 2; }, kWaitMs));
    lab.notifier.pendingAnswers.back()(true);
    ASSERT_TRUE(
        WaitUntil([&] { return lab.ServerWindowHas(QStringLiteral(" 001 GleanSelf ")); }, kWaitMs))
        << lab.LogText() << selfSigned.Log();
    EXPECT_TRUE(lab.LogText().contains(QStringLiteral("(certificate trusted by its fingerprint)")));
    EXPECT_EQ(lab.notifier.shown.size(), 2u);
}
