// TLS on the server connection of a whole client, on real sockets against an in-test TLS server
// on 127.0.0.1: the question when the certificate fails, its two answers, the fingerprint kept
// in the profile, and the client certificate.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "session/TrustedFingerprints.h"
#include "support/Peers.h"
#include "support/TestCertificates.h"
#include "support/TestClient.h"

namespace {

// Upper bound of one wait. WaitUntil returns as soon as its condition holds, so a passing test
// does not spend the full five seconds.
constexpr int kTlsClientWaitMs = 5000;
using Kind = TestCertificates::Kind;

// A started client with real sockets and its own data folder, its profile saved, set to reach
// the in-test server over TLS.
struct TlsClient {
    // Saves the profile right after applying it, so the file exists before a test looks at what an
    // answer wrote into it. The check is an EXPECT because a fatal assertion returns from its
    // function, which a constructor does not allow.
    explicit TlsClient(quint16 port) : client(environment.Build()) {
        client.StartUp();
        TestProfile profile;
        profile.server = QStringLiteral("127.0.0.1");
        profile.port = port;
        profile.tls = true;
        ApplyTestProfile(client, profile);
        EXPECT_TRUE(client.profiles.SaveProfile(client.general.CurrentIniFile));
    }
    QStringList Messages() const {
        QStringList lines;
        for (const QString& line : client.view.LogList.Items()) {
            lines << line.mid(6);
        }
        return lines;
    }
    // Reads the bytes on the disk, not the settings in memory, so a test can tell what was saved
    // from what is merely set.
    QByteArray ProfileFile() const {
        return ReadBytes(client.profiles.ProfilePath(client.general.CurrentIniFile));
    }
    // The count is the total since the client was made: answered questions stay in the list, so a
    // test waits for 1, then 2, then 3.
    bool WaitForQuestion(size_t count) {
        return WaitUntil([&] { return notifier.pendingAnswers.size() == count; }, kTlsClientWaitMs);
    }
    // WaitUntil runs the event loop, which the sockets need in order to advance. A plain sleep
    // here would never see the state change.
    bool WaitForConnected() {
        return WaitUntil(
            [&] { return client.ServerConnection().State() == TcpSocket::sckConnected; },
            kTlsClientWaitMs);
    }

    // Members are initialised in this order: the environment refers to the folder, clock, notifier
    // and sounds, and the client is built from the environment. The client comes last and is
    // therefore destroyed first, while what it was built from still exists.
    QTemporaryDir dataDir;
    ManualClock clock;
    RecordingNotifier notifier;
    RecordingSoundPlayer sounds;
    TestEnvironment environment{clock, notifier, sounds, {.dataFolder = dataDir.path()}};
    Client client;
};

class ServerTlsTest : public ::testing::Test {
protected:
    // One set of certificates serves the whole suite. The outcome is kept in made and failure
    // rather than asserted here, and SetUp reports it for each test.
    static void SetUpTestSuite() {
        certificates = new TestCertificates;
        made = certificates->Make(&failure);
    }
    static void TearDownTestSuite() {
        delete certificates;
        certificates = nullptr;
    }
    // A fatal failure in SetUp skips the test body, so no test runs with certificates that were
    // not made.
    void SetUp() override { ASSERT_TRUE(made) << failure.toStdString(); }
    static QString Fingerprint(Kind kind) {
        return FingerprintText(CertificateDigest(certificates->Certificate(kind)));
    }

    static inline TestCertificates* certificates = nullptr;
    static inline bool made = false;
    static inline QString failure;
};

}  // namespace

// One client goes through three questions on one server: refused, trusted, then asked again for
// another certificate. The parts depend on their order, since each starts from the settings and
// the question count that the part before it left.
TEST_F(ServerTlsTest, ASelfSignedCertificateIsRefusedThenTrustedAndAnotherOneAsksAgain) {
    TlsLoopbackServer server(certificates->File(Kind::SelfSigned));
    TlsClient lab(server.Port());
    Client& client = lab.client;
    const QString where = QStringLiteral("127.0.0.1:") + QString::number(server.Port());
    // Reconnecting is switched on so that the ReconnectPending check below means something: with
    // it off, no reconnect would be expected in any case.
    client.general.Settings.reconnect = true;

    client.link.ConnectButtonClick();
    ASSERT_TRUE(lab.WaitForQuestion(1)) << lab.Messages().join('\n').toStdString();
    // Closed at once, without waiting for the answer, and no reconnect meets it again.
    EXPECT_EQ(client.ServerConnection().State(), TcpSocket::sckClosed);
    EXPECT_EQ(client.view.ConnectButtonCaption.Text(), "Connect");
    EXPECT_FALSE(client.link.ReconnectPending());
    EXPECT_TRUE(lab.Messages().contains("Certificate of " + where +
                                        " failed its checks: The certificate is self-signed, "
                                        "and untrusted"))
        << lab.Messages().join('\n').toStdString();
    // The reference is used up before the next question is recorded, as a growing list may move
    // its elements.
    const RecordingNotifier::Shown& question = lab.notifier.shown.back();
    EXPECT_EQ(question.title, "Server certificate");
    for (const QString& part :
         {"The certificate of " + where + " failed its checks:",
          QStringLiteral("- The certificate is self-signed, and untrusted"),
          QStringLiteral("Issued by: localhost"), QStringLiteral("Names: localhost, 127.0.0.1"),
          QStringLiteral("Valid until: "), "SHA-256: " + Fingerprint(Kind::SelfSigned)}) {
        EXPECT_TRUE(question.text.contains(part)) << part.toStdString();
    }

    // No: nothing is kept, nothing is connected.
    lab.notifier.pendingAnswers.back()(false);
    EXPECT_TRUE(lab.Messages().contains("Certificate refused: the connection to " + where +
                                        " stays closed"));
    EXPECT_EQ(client.ServerConnection().State(), TcpSocket::sckClosed);
    // The key itself must be missing, so an entry written with an empty value would fail here too.
    EXPECT_FALSE(lab.ProfileFile().contains("tlsfingerprint="));

    // Yes: the fingerprint goes into the profile alone, and the client connects again.
    client.link.ConnectButtonClick();
    ASSERT_TRUE(lab.WaitForQuestion(2));
    // An edit left unsaved on purpose: if trusting saved the whole profile, this nickname would
    // reach the file along with the fingerprint.
    client.prefs.Nickname = "Unsaved";
    lab.notifier.pendingAnswers.back()(true);
    const QString entry = where + "=" + Fingerprint(Kind::SelfSigned);
    // The answer is called directly and the file read straight after it, so the entry must be
    // written before the call returns. The line ends on both sides show that this entry is the
    // whole value.
    EXPECT_TRUE(lab.ProfileFile().contains(("\r\ntlsfingerprint=" + entry + "\r\n").toUtf8()));
    EXPECT_FALSE(lab.ProfileFile().contains("nick=Unsaved")) << "the window's edits stay unsaved";
    EXPECT_EQ(client.general.Settings.tlsfingerprint, entry);
    EXPECT_TRUE(lab.Messages().contains("Certificate trusted for " + where + " (SHA-256 " +
                                        Fingerprint(Kind::SelfSigned) + ")"));
    // There is no click before this wait: the yes itself must start the new connection.
    ASSERT_TRUE(lab.WaitForConnected()) << lab.Messages().join('\n').toStdString();
    const QStringList encrypted = lab.Messages().filter("Encrypted connection: TLSv1.");
    // The prefix fits any TLS 1.x version. One match shows that the two attempts ending in a
    // question logged no encrypted connection.
    ASSERT_EQ(encrypted.size(), 1);
    EXPECT_TRUE(encrypted[0].endsWith(" (certificate trusted by its fingerprint)"));
    // The client can count as connected before the server side has its peer or any data, so both
    // are awaited, the pointer first.
    ASSERT_TRUE(
        WaitUntil([&] { return server.peer && server.peer->canReadLine(); }, kTlsClientWaitMs));
    EXPECT_TRUE(server.peer->readAll().contains("nick Tester\r\n"));

    // A later, different certificate on the same server asks again; the entry stays until then.
    client.link.ConnectButtonClick();
    // The click before this ends the live connection and the one after it makes a new one, which
    // meets the certificate set here.
    server.Serve(certificates->File(Kind::OtherSelfSigned));
    client.link.ConnectButtonClick();
    ASSERT_TRUE(lab.WaitForQuestion(3));
    EXPECT_TRUE(lab.notifier.shown.back().text.contains(Fingerprint(Kind::OtherSelfSigned)));
    EXPECT_EQ(client.general.Settings.tlsfingerprint, entry);
    lab.notifier.pendingAnswers.back()(true);
    // Equality, not containment: the new entry has taken the place of the old one for this server.
    EXPECT_EQ(client.general.Settings.tlsfingerprint,
              where + "=" + Fingerprint(Kind::OtherSelfSigned));
    ASSERT_TRUE(lab.WaitForConnected());
}

// Trusted for one server, a certificate is not trusted on another port of the same host.
TEST_F(ServerTlsTest, AFingerprintIsTrustedOnlyForItsOwnServer) {
    TlsLoopbackServer server(certificates->File(Kind::SelfSigned));
    TlsClient lab(server.Port());
    // The right fingerprint under the wrong port. The cast keeps the sum within 16 bits, so 65535
    // + 1 gives 0 and not 65536.
    lab.client.general.Settings.tlsfingerprint =
        "127.0.0.1:" + QString::number(quint16(server.Port() + 1)) + "=" +
        Fingerprint(Kind::SelfSigned);
    lab.client.link.ConnectButtonClick();
    ASSERT_TRUE(lab.WaitForQuestion(1));
    // Adds a second entry after a blank, for the right port this time, with its fingerprint in
    // lower case and without colons. It must still match, and the first entry must not get in the
    // way.
    lab.client.general.Settings.tlsfingerprint +=
        " 127.0.0.1:" + QString::number(server.Port()) + "=" +
        Fingerprint(Kind::SelfSigned).remove(':').toLower();
    lab.client.link.ConnectButtonClick();
    ASSERT_TRUE(lab.WaitForConnected());
    // Still the one question of the first attempt, which was never answered: the second connect
    // asked nothing.
    EXPECT_EQ(lab.notifier.pendingAnswers.size(), 1u);
}

TEST_F(ServerTlsTest, AClientCertificateThatCannotBeReadIsLoggedAndTheConnectionGoesOn) {
    // QueryPeer asks the client for a certificate but accepts a connection without one, so both
    // halves of this test can connect and the server can tell what it was given.
    TlsLoopbackServer server(certificates->File(Kind::Valid), QSslSocket::QueryPeer);
    TlsClient lab(server.Port());
    Client& client = lab.client;
    // With the test authority accepted, the server's certificate passes its checks and no question
    // comes between.
    client.ServerConnection().Tls.extraAuthorities = certificates->Authority();
    const QString missing = lab.dataDir.filePath("missing.pem");
    client.general.Settings.tlscertfile = missing;
    client.link.ConnectButtonClick();
    ASSERT_TRUE(lab.WaitForConnected()) << lab.Messages().join('\n').toStdString();
    EXPECT_TRUE(lab.Messages().contains("Client certificate not used: " + missing +
                                        ": No such file or directory"));
    const QStringList encrypted = lab.Messages().filter("Encrypted connection: ");
    ASSERT_EQ(encrypted.size(), 1);
    // The connection rests on the ordinary checks, not on a stored fingerprint.
    EXPECT_FALSE(encrypted[0].contains("fingerprint"));
    EXPECT_TRUE(lab.notifier.shown.empty());
    ASSERT_TRUE(WaitUntil([&] { return server.peer != nullptr; }, kTlsClientWaitMs));
    EXPECT_TRUE(server.peer->peerCertificate().isNull());

    // Set to a readable file, it is presented at the next connect.
    client.link.ConnectButtonClick();
    client.general.Settings.tlscertfile = certificates->File(Kind::Client);
    // Cleared so that the wait below cannot be satisfied by the socket of the first connection.
    server.peer = nullptr;
    client.link.ConnectButtonClick();
    ASSERT_TRUE(WaitUntil([&] { return server.peer != nullptr; }, kTlsClientWaitMs));
    EXPECT_EQ(server.peer->peerCertificate(), certificates->Certificate(Kind::Client));
}

// Checks the text functions alone, without a client or sockets. Entries are "server=fingerprint"
// separated by blanks, and an empty digest means that nothing is trusted for that server.
TEST(TrustedFingerprints, AreKeptOnePerServerAndReadInAnyForm) {
    const QByteArray one = QByteArray(32, '\x11');
    const QByteArray two = QByteArray(32, '\x22');
    const QString oneText = FingerprintText(one);
    struct Case {
        QString entries;
        QString server;
        QByteArray trusted;
    };
    // The accepted forms differ in case, colons and number of blanks. The "::1:6697" case has
    // colons inside the host itself. The entry cut to 20 characters can spell ten bytes at most,
    // not 32, and must count as no entry rather than as a partial match.
    const Case cases[] = {
        {"irc.example:6697=" + oneText, "irc.example:6697", one},
        {"IRC.Example:6697=" + oneText.toLower(), "irc.example:6697", one},
        {"irc.example:6697=" + QString(oneText).remove(':'), "irc.example:6697", one},
        {"irc.example:6697=" + oneText, "irc.example:6698", {}},
        {"irc.example:6697=" + oneText, "irc.other:6697", {}},
        {"irc.other:6697=" + FingerprintText(two) + "  irc.example:6697=" + oneText,
         "irc.example:6697", one},
        {"::1:6697=" + oneText, "::1:6697", one},
        {"irc.example:6697=" + oneText.left(20), "irc.example:6697", {}},
        {"irc.example:6697", "irc.example:6697", {}},
        {{}, "irc.example:6697", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrustedDigestFor(c.entries, c.server), c.trusted) << c.entries.toStdString();
    }
    EXPECT_EQ(ServerKey("IRC.Example", 6697), "irc.example:6697");
    // Trusting again replaces that server's entry and keeps the others.
    const QString first = WithTrustedDigest({}, "irc.example:6697", one);
    EXPECT_EQ(first, "irc.example:6697=" + oneText);
    const QString both = WithTrustedDigest(first, "irc.other:7000", two);
    const QString replaced = WithTrustedDigest(both, "irc.example:6697", two);
    // The replaced entry moves to the end, so irc.other now comes first. Both servers may hold the
    // same digest, since entries are kept by server.
    EXPECT_EQ(replaced, "irc.other:7000=" + FingerprintText(two) +
                            " irc.example:6697=" + FingerprintText(two));
}

// A real server on 127.0.0.1 that accepts and sends nothing: over TLS the handshake never ends,
// in plain text the welcome never comes. A minute after the connect (on the client's clock) the
// connection is closed and the link's pack ends with that cause; a TLS connection sent no line
// in the clear.
TEST(RegistrationTimeOut, ASilentServerOrAStalledHandshakeEndsThePackWithItsCause) {
    for (const bool tls : {true, false}) {
        SCOPED_TRACE(tls ? "stalled TLS handshake" : "silent server");
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        TlsClient lab(silent.serverPort());
        Client& client = lab.client;
        // TlsClient sets TLS on, so the plain-text round has to switch it off before connecting.
        client.general.Settings.tls = tls;
        // Without this a reconnect could follow the close and disturb the checks on the closed
        // state.
        client.general.Settings.reconnect = false;
        // Collects the packs that reach the Failed stage and leaves out other changes, so its size
        // is the number of failures reported.
        std::vector<LinkedPack> ends;
        QObject::connect(&client.linkRequests, &LinkRequests::PackChanged, &client.linkRequests,
                         [&ends](const LinkedPack& pack) {
                             if (pack.Stage == LinkedPack::Phase::Failed) {
                                 ends.push_back(pack);
                             }
                         });
        client.link.ConnectButtonClick();
        client.linkRequests.TakeText(QStringLiteral("xdcc%1://127.0.0.1:%2/#lab/XDCC|Bot/#1")
                                         .arg(tls ? "s" : "")
                                         .arg(silent.serverPort()));
        // This question is about the link. The silent server never shows a certificate, so none
        // can be asked about.
        ASSERT_EQ(lab.notifier.pendingAnswers.size(), 1u) << "a link from outside asks first";
        lab.notifier.pendingAnswers.back()(true);
        ASSERT_TRUE(WaitUntil([&] { return silent.hasPendingConnections(); }, kTlsClientWaitMs));
        QTcpSocket* peer = silent.nextPendingConnection();
        QByteArray received;
        // What the client sends first: its TLS hello, or its registration lines.
        ASSERT_TRUE(WaitUntil(
            [&] {
                received += peer->readAll();
                // Encrypted bytes cannot be searched for words, so any data will do in the TLS
                // round. The plain round waits for the registration line itself.
                return tls ? !received.isEmpty() : received.contains("user Tester");
            },
            kTlsClientWaitMs));
        EXPECT_NE(client.ServerConnection().State(), TcpSocket::sckClosed);
        // The minute passes on the manual clock and the tick is called by hand, so the test does
        // not wait for it in real time.
        lab.clock.AdvanceMs(ServerLink::kRegistrationTimeoutMs);
        client.link.RegistrationTimerTick();
        EXPECT_EQ(client.ServerConnection().State(), TcpSocket::sckClosed);
        EXPECT_TRUE(lab.Messages().contains(
            "No welcome from 127.0.0.1 within 60 seconds: the connection is closed"))
            << lab.Messages().join('\n').toStdString();
        ASSERT_TRUE(WaitUntil(
            [&] {
                // Reads on until the close, so the checks below cover everything the client ever
                // sent, not just its first bytes.
                received += peer->readAll();
                return peer->state() == QAbstractSocket::UnconnectedState && !ends.empty();
            },
            kTlsClientWaitMs))
            << "the server sees the close";
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].Reason, "No connection to 127.0.0.1: no welcome within 60 seconds");
        if (tls) {
            EXPECT_FALSE(received.contains("nick")) << "nothing in the clear";
        }
        EXPECT_FALSE(received.contains("xdcc")) << "nothing was requested";
    }
}
