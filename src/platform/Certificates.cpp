/*
 * Turns what Qt's TLS classes hold into the plain values of a report, converts SHA-256 digests to
 * and from fingerprint text, and loads a client certificate with its key. A report's digest comes
 * from CertificateDigest, so it compares byte for byte with what ParseFingerprint reads.
 */
#include "platform/Certificates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

namespace {

constexpr qsizetype kDigestBytes = 32;

// The common name counts only when the certificate lists no alternative names at all; the two are
// never mixed.
QStringList CertificateNames(const QSslCertificate& certificate) {
    QStringList names;
    const auto alternatives = certificate.subjectAlternativeNames();
    for (auto it = alternatives.cbegin(); it != alternatives.cend(); ++it) {
        names << it.value();
    }
    if (names.isEmpty()) {
        names = certificate.subjectInfo(QSslCertificate::CommonName);
    }
    return names;
}

// QSslKey must be told the algorithm, so each is tried until one yields a key that is not null. No
// passphrase is passed.
std::optional<QSslKey> KeyOf(const QByteArray& pem) {
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull()) {
            return key;
        }
    }
    return std::nullopt;
}

}  // namespace

CertificateReport CertificateReport::Of(const QString& host, quint16 port,
                                        const QSslCertificate& certificate,
                                        const QList<QSslError>& errors) {
    CertificateReport report;
    report.host = host;
    report.port = port;
    report.digest = CertificateDigest(certificate);
    for (const QSslError& error : errors) {
        // Several errors can share one text, for instance for different certificates of the chain;
        // each text is listed once, in order of first appearance.
        if (!report.failures.contains(error.errorString())) {
            report.failures << error.errorString();
        }
    }
    report.subject = certificate.subjectDisplayName();
    report.issuer = certificate.issuerDisplayName();
    report.expiry = certificate.expiryDate().toUTC();
    report.names = CertificateNames(certificate);
    return report;
}

QByteArray CertificateDigest(const QSslCertificate& certificate) {
    return certificate.isNull() ? QByteArray() : certificate.digest(QCryptographicHash::Sha256);
}

QString FingerprintText(const QByteArray& digest) {
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

QByteArray ParseFingerprint(const QString& text) {
    // Either 31 pairs with a colon and a last one without, or 64 digits in a row; text with only
    // some of the colons matches neither.
    static const QRegularExpression kHex(
        QStringLiteral("^([0-9A-Fa-f]{2}:){31}[0-9A-Fa-f]{2}$|"
                       "^[0-9A-Fa-f]{64}$"));
    const QString trimmed = text.trimmed();
    if (!kHex.match(trimmed).hasMatch()) {
        return {};
    }
    // fromHex skips characters that are not hex digits, which drops the colons but would also let
    // stray text through, so the pattern has to be checked first.
    const QByteArray digest = QByteArray::fromHex(trimmed.toLatin1());
    return digest.size() == kDigestBytes ? digest : QByteArray();
}

std::optional<ClientCertificate> LoadClientCertificate(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray pem = file.readAll();
    QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    if (certificates.isEmpty()) {
        *error = QStringLiteral("no PEM certificate in the file");
        return std::nullopt;
    }
    const std::optional<QSslKey> key = KeyOf(pem);
    if (!key) {
        *error = QStringLiteral("no unencrypted PEM private key in the file");
        return std::nullopt;
    }
    // Braced initialisers run left to right: takeFirst removes the first certificate before the
    // list is copied as the chain. With three certificates in the file, the chain holds the second
    // and third.
    ClientCertificate loaded{certificates.takeFirst(), certificates, *key};
    return loaded;
}
