#pragma once

#include <QByteArray>
#include <QString>

// The certificates the user trusts although their checks failed, as the profile keeps them:
// entries "host:port=FINGERPRINT" separated by blanks, one per server, the fingerprint being the
// certificate's SHA-256 digest in hex with or without colons. A certificate is trusted only for
// the server it was accepted on.

// The entry's name for a server: its host (in lower case), a colon, its port.
QString ServerKey(const QString& host, quint16 port);
// The digest trusted for the server; empty when none is.
QByteArray TrustedDigestFor(const QString& entries, const QString& serverKey);
// The entries with the server's digest set to this one, any other it had taken out.
QString WithTrustedDigest(const QString& entries, const QString& serverKey,
                          const QByteArray& digest);
