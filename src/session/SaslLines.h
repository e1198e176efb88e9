#pragma once

#include <QString>
#include <QStringList>

// The AUTHENTICATE lines of a SASL login, and how they are shown.

// The base64 payload split into AUTHENTICATE lines of at most 400 characters each; a payload that
// is empty or fills its last line exactly is followed by a lone "AUTHENTICATE +", so that the
// server knows it has all of it.
QStringList AuthenticateLines(const QByteArray& base64Payload);
// PLAIN's payload: the account (as the identity to act as and the one to check) and its
// password, NUL-separated, as UTF-8, in base64.
QByteArray SaslPlainPayload(const QString& account, const QString& password);
// A sent line as it may be shown: an AUTHENTICATE line that carries payload loses it, so that
// no password reaches a window or a log.
QString ShownCommand(const QString& line);
