#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslServer>
#include <QSslSocket>
#include <QString>
#include <QTemporaryDir>

// Certificates made for the tests by the openssl program, in a folder of their own: a test
// authority, server certificates for 127.0.0.1 and localhost (valid, expired, for another name,
// self-signed), and a client certificate. Each PEM file holds the certificate and then its key.
class TestCertificates {
public:
    enum class Kind { Valid, Expired, WrongName, SelfSigned, OtherSelfSigned, Client };
    // Makes them all; on failure says why in *error.
    bool Make(QString* error);
    // The certificate and key of that kind, in one PEM file.
    QString File(Kind kind) const;
    // The certificate alone, and its key alone.
    QString CertificateFile(Kind kind) const;
    QString KeyFile(Kind kind) const;
    QString AuthorityFile() const;
    QList<QSslCertificate> Authority() const;
    QSslCertificate Certificate(Kind kind) const;

    // The environment variable that names the authority's file to the test support, which
    // trusts it on the clients it makes (Qt's OpenSSL backend reads neither SSL_CERT_FILE nor
    // SSL_CERT_DIR: it looks up the system folder only).
    static inline const char* kAuthorityVariable = "GLEANER_TEST_CA_FILE";
    // The authorities that variable names; empty when it names none.
    static QList<QSslCertificate> AuthorityFromEnvironment();

private:
    bool Run(const QStringList& arguments, QString* error) const;
    bool MakeSigned(Kind kind, const QString& names, const QStringList& validity, QString* error);
    bool MakeSelfSigned(Kind kind, QString* error);
    bool Combine(Kind kind, QString* error) const;
    QString Base(Kind kind) const;

    QTemporaryDir dir_;
};

// A TLS server on 127.0.0.1 serving one certificate from a PEM file (certificate and key);
// peer is the latest connection whose handshake completed.
struct TlsLoopbackServer {
    explicit TlsLoopbackServer(const QString& pemFile,
                               QSslSocket::PeerVerifyMode clients = QSslSocket::VerifyNone);
    // Serves another certificate to the connections that follow.
    void Serve(const QString& pemFile, QSslSocket::PeerVerifyMode clients = QSslSocket::VerifyNone);
    quint16 Port() const { return server.serverPort(); }
    QSslServer server;
    QSslSocket* peer = nullptr;
};
