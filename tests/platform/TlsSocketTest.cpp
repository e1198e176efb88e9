// The server connection's TLS on real sockets: an in-test TLS server on 127.0.0.1 with
// certificates made by the openssl program.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/TcpSocket.h"
#include "support/Peers.h"
#include "support/TestCertificates.h"

namespace {

constexpr int kTlsWaitMs = 5000;
using Kind = TestCertificates::Kind;

class TlsSocketTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates = new TestCertificates;
        QString error;
        made = certificates->Make(&error);
        failure = error;
    }
    static void TearDownTestSuite() {
        delete certificates;
        certificates = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(made) << failure.toStdString(); }

    // Connects over TLS; true once it is connected, false once it is refused or failed.
    static bool ConnectTo(TcpSocket& socket, quint16 port, const QString& host) {
        socket.Tls.enabled = true;
        socket.RemoteHost = host;
        socket.RemotePort = port;
        socket.Connect();
        QSignalSpy refused(&socket, &TcpSocket::CertificateRefused);
        QSignalSpy failed(&socket, &TcpSocket::Error);
        EXPECT_TRUE(WaitUntil(
            [&] {
                return socket.State() == TcpSocket::sckConnected || !refused.isEmpty() ||
                       !failed.isEmpty();
            },
            kTlsWaitMs));
        return socket.State() == TcpSocket::sckConnected;
    }

    static inline TestCertificates* certificates = nullptr;
    static inline bool made = false;
    static inline QString failure;
};

}  // namespace

// The certificate is checked against the trusted authorities and the host name; a certificate
// that fails gets through only by the digest the user trusted for it.
TEST_F(TlsSocketTest, ACertificateGetsThroughOnlyWhenItsChecksPassOrItsDigestIsTrusted) {
    enum class Digest { None, Own, Other };
    struct Case {
        const char* what;
        Kind served;
        bool authorityTrusted;
        Digest trusted;
        bool connects;
        QString failure;  // one of the reasons given, when refused
    };
    const Case cases[] = {
        {"valid chain", Kind::Valid, true, Digest::None, true, {}},
        {"valid chain of an authority the system does not know", Kind::Valid, false, Digest::None,
         false, "The issuer certificate of a locally looked up certificate could not be found"},
        {"expired", Kind::Expired, true, Digest::None, false, "The certificate has expired"},
        {"wrong name", Kind::WrongName, true, Digest::None, false,
         "The host name did not match any of the valid hosts for this certificate"},
        {"self-signed", Kind::SelfSigned, true, Digest::None, false,
         "The certificate is self-signed, and untrusted"},
        {"self-signed, trusted by its digest", Kind::SelfSigned, false, Digest::Own, true, {}},
        {"self-signed, another certificate trusted", Kind::SelfSigned, false, Digest::Other, false,
         "The certificate is self-signed, and untrusted"},
        {"expired, trusted by its digest", Kind::Expired, false, Digest::Own, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TlsLoopbackServer server(certificates->File(c.served));
        TcpSocket socket;
        if (c.authorityTrusted) {
            socket.Tls.extraAuthorities = certificates->Authority();
        }
        const QByteArray served = CertificateDigest(certificates->Certificate(c.served));
        if (c.trusted == Digest::Own) {
            socket.Tls.trustedDigest = served;
        } else if (c.trusted == Digest::Other) {
            socket.Tls.trustedDigest =
                CertificateDigest(certificates->Certificate(Kind::OtherSelfSigned));
        }
        QSignalSpy refused(&socket, &TcpSocket::CertificateRefused);
        QSignalSpy failed(&socket, &TcpSocket::Error);
        EXPECT_EQ(ConnectTo(socket, server.Port(), QStringLiteral("127.0.0.1")), c.connects);
        EXPECT_TRUE(failed.isEmpty());
        if (c.connects) {
            EXPECT_TRUE(socket.EncryptionText().startsWith(QStringLiteral("TLSv1.")))
                << socket.EncryptionText().toStdString();
            EXPECT_EQ(socket.TrustedByDigest(), c.trusted == Digest::Own);
            // What is sent goes over the encrypted link.
            ASSERT_TRUE(WaitUntil([&] { return server.peer != nullptr; }, kTlsWaitMs));
            socket.SendData("NICK Tester\r\n");
            ASSERT_TRUE(WaitUntil([&] { return server.peer->canReadLine(); }, kTlsWaitMs));
            EXPECT_EQ(server.peer->readLine(), "NICK Tester\r\n");
            continue;
        }
        ASSERT_EQ(refused.size(), 1);
        const auto report = refused.first().first().value<CertificateReport>();
        EXPECT_TRUE(report.failures.contains(c.failure)) << report.failures.join('|').toStdString();
        EXPECT_EQ(report.digest, served);
        EXPECT_EQ(report.host, "127.0.0.1");
        EXPECT_EQ(report.port, server.Port());
        EXPECT_FALSE(report.issuer.isEmpty());
        EXPECT_TRUE(report.expiry.isValid());
        EXPECT_FALSE(report.names.isEmpty());
        // The error state holds until the owner closes, as after any failure.
        EXPECT_EQ(socket.State(), TcpSocket::sckError);
        socket.Close();
        EXPECT_EQ(socket.State(), TcpSocket::sckClosed);
    }
}

// A plain listener answers no handshake: the attempt fails as an error, not as a hang.
TEST_F(TlsSocketTest, AServerThatClosesDuringTheHandshakeIsAnError) {
    QTcpServer plain;
    plain.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&plain, &QTcpServer::newConnection, [&plain] {
        QTcpSocket* peer = plain.nextPendingConnection();
        peer->write("NOTICE AUTH :*** plain text\r\n");
        peer->disconnectFromHost();
    });
    TcpSocket socket;
    QSignalSpy failed(&socket, &TcpSocket::Error);
    EXPECT_FALSE(ConnectTo(socket, plain.serverPort(), QStringLiteral("127.0.0.1")));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(socket.State(), TcpSocket::sckError);
}

TEST_F(TlsSocketTest, TheClientCertificateIsPresentedToAServerThatAsks) {
    TlsLoopbackServer server(certificates->File(Kind::Valid), QSslSocket::QueryPeer);
    TcpSocket socket;
    socket.Tls.extraAuthorities = certificates->Authority();
    QString error;
    socket.Tls.clientCertificate = LoadClientCertificate(certificates->File(Kind::Client), &error);
    ASSERT_TRUE(socket.Tls.clientCertificate) << error.toStdString();
    ASSERT_TRUE(ConnectTo(socket, server.Port(), QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(WaitUntil([&] { return server.peer != nullptr; }, kTlsWaitMs));
    EXPECT_EQ(server.peer->peerCertificate(), certificates->Certificate(Kind::Client));
}

TEST_F(TlsSocketTest, AClientCertificateFileNeedsACertificateAndAnUnencryptedKey) {
    QTemporaryDir dir;
    const QByteArray pem = [] {
        QFile file(certificates->File(Kind::Client));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const qsizetype keyStart = pem.indexOf("-----BEGIN PRIVATE KEY-----");
    ASSERT_GT(keyStart, 0);
    struct Case {
        const char* what;
        QByteArray contents;  // null: no file
        QString error;        // empty: loaded
    };
    const Case cases[] = {
        {"certificate and key", pem, {}},
        {"key first", pem.mid(keyStart) + pem.left(keyStart), {}},
        {"no such file", QByteArray(), "No such file or directory"},
        {"certificate only", pem.left(keyStart), "no unencrypted PEM private key in the file"},
        {"key only", pem.mid(keyStart), "no PEM certificate in the file"},
        {"not PEM", "hello", "no PEM certificate in the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QLatin1String(c.what));
        if (!c.contents.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.contents);
        }
        QString error;
        const std::optional<ClientCertificate> loaded = LoadClientCertificate(path, &error);
        EXPECT_EQ(loaded.has_value(), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
        if (loaded) {
            EXPECT_EQ(loaded->certificate, certificates->Certificate(Kind::Client));
            EXPECT_FALSE(loaded->key.isNull());
        }
    }
}

TEST(Fingerprints, AreWrittenAsColonHexAndReadWithOrWithoutColonsInEitherCase) {
    const QByteArray digest =
        QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    const QString written = FingerprintText(digest);
    EXPECT_EQ(written,
              "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:"
              "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF");
    struct Case {
        QString text;
        bool read;
    };
    const Case cases[] = {
        {written, true},
        {written.toLower(), true},
        {QString(written).remove(':'), true},
        {" " + written + " ", true},
        {written.left(written.size() - 3), false},             // 31 bytes
        {written + ":00", false},                              // 33 bytes
        {QString(written).replace(0, 1, "G"), false},          // not hex
        {QString(written).remove(':').insert(4, ':'), false},  // colons at random
        {{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseFingerprint(c.text), c.read ? digest : QByteArray()) << c.text.toStdString();
    }
}
