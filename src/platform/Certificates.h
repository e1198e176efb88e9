#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <optional>

// What a server's certificate failed, and what the user needs to decide whether to trust it.
struct CertificateReport {
    QString host;
    quint16 port = 0;
    // The SHA-256 digest of the server's own certificate.
    QByteArray digest;
    QStringList failures;
    QString subject;
    QString issuer;
    QDateTime expiry;
    // The names the certificate is valid for.
    QStringList names;

    static CertificateReport Of(const QString& host, quint16 port,
                                const QSslCertificate& certificate, const QList<QSslError>& errors);
};

// The SHA-256 digest of the certificate.
QByteArray CertificateDigest(const QSslCertificate& certificate);
// A digest as upper-case hex pairs joined by colons ("AB:01:...").
QString FingerprintText(const QByteArray& digest);
// Reads a SHA-256 fingerprint written as hex, with or without colons, in either case; empty when
// the text is not one.
QByteArray ParseFingerprint(const QString& text);

// A client certificate and its key, read from one PEM file; further certificates in the file
// are its chain.
struct ClientCertificate {
    QSslCertificate certificate;
    QList<QSslCertificate> chain;
    QSslKey key;
};
// Reads the PEM file; on failure says why in *error.
std::optional<ClientCertificate> LoadClientCertificate(const QString& path, QString* error);
