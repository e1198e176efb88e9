#include "session/LineParts.h"

QString SenderNick(const QString& line) {
    const qsizetype bang = line.indexOf(QLatin1Char('!'));
    if (bang < 1) {
        return {};
    }
    return line.mid(1, bang - 1);
}

QString TrailingText(const QString& line) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'), 1);
    if (colon < 0) {
        return line;
    }
    return line.mid(colon + 1);
}

QString CtcpQuoted(const QString& text) {
    return kCtcpDelimiter + text + kCtcpDelimiter;
}
