/*
 * Builds the lines that carry a SASL login and masks such lines for display, both working from the
 * same command prefix.
 */
#include "session/SaslLines.h"

namespace {

constexpr qsizetype kChunkLength = 400;
const QLatin1String kAuthenticate("AUTHENTICATE ");

// The parameters that carry no secret: the mechanisms asked for, "+" and the abort "*".
bool IsPlainParameter(const QString& parameter) {
    // Compared exactly, so any other parameter, even "plain" in lower case, is masked.
    for (const char* word : {"+", "*", "PLAIN", "EXTERNAL"}) {
        if (parameter == QLatin1String(word)) {
            return true;
        }
    }
    return false;
}

}  // namespace

QStringList AuthenticateLines(const QByteArray& base64Payload) {
    QStringList lines;
    for (qsizetype at = 0; at < base64Payload.size(); at += kChunkLength) {
        lines << kAuthenticate + QString::fromLatin1(base64Payload.mid(at, kChunkLength));
    }
    // 800 characters give two full lines and then "+", 401 give two lines without it, and 0 skip
    // the loop and give "+" alone.
    if (base64Payload.size() % kChunkLength == 0) {
        lines << kAuthenticate + QLatin1Char('+');
    }
    return lines;
}

QByteArray SaslPlainPayload(const QString& account, const QString& password) {
    const QByteArray name = account.toUtf8();
    return (name + '\0' + name + '\0' + password.toUtf8()).toBase64();
}

QString ShownCommand(const QString& line) {
    // Case is ignored so that a lower-case command is masked too.
    if (!line.startsWith(kAuthenticate, Qt::CaseInsensitive) ||
        IsPlainParameter(line.mid(kAuthenticate.size()))) {
        return line;
    }
    return line.left(kAuthenticate.size()) + QStringLiteral("****");
}
