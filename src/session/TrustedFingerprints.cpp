/*
 * Reads and rewrites the profile's single string of trusted fingerprints. Both lookup and update
 * split it into entries and compare server keys in lower case; nothing is cached, so each call
 * works on the string it is given.
 */
#include "session/TrustedFingerprints.h"

#include <QStringList>

#include "platform/Certificates.h"

namespace {

struct FingerprintEntry {
    QString serverKey;
    QString fingerprint;
};

FingerprintEntry SplitEntry(const QString& entry) {
    // The host of an IPv6 address has colons of its own; the fingerprint follows the last "=".
    const qsizetype equals = entry.lastIndexOf(QLatin1Char('='));
    if (equals < 0) {
        // The empty key matches no key made by ServerKey, which has at least a colon and a port.
        return {};
    }
    // "Host:6697=AB" gives the key "host:6697" and the fingerprint "AB".
    return {entry.left(equals).toLower(), entry.mid(equals + 1)};
}

QStringList Entries(const QString& entries) {
    return entries.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

QString ServerKey(const QString& host, quint16 port) {
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

QByteArray TrustedDigestFor(const QString& entries, const QString& serverKey) {
    for (const QString& entry : Entries(entries)) {
        const FingerprintEntry split = SplitEntry(entry);
        // The first matching entry wins, even if its fingerprint cannot be parsed.
        if (split.serverKey == serverKey.toLower()) {
            return ParseFingerprint(split.fingerprint);
        }
    }
    return {};
}

QString WithTrustedDigest(const QString& entries, const QString& serverKey,
                          const QByteArray& digest) {
    QStringList kept;
    for (const QString& entry : Entries(entries)) {
        // Drops every duplicate for this server; other entries, malformed ones included, stay as
        // written and in order.
        if (SplitEntry(entry).serverKey != serverKey.toLower()) {
            kept << entry;
        }
    }
    kept << serverKey.toLower() + QLatin1Char('=') + FingerprintText(digest);
    return kept.join(QLatin1Char(' '));
}
