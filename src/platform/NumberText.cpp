/*
 * Turns text into numbers and byte counts into text, with separate functions that share no state
 * and answer unusable input with 0 or an empty optional.
 */
#include "platform/NumberText.h"

#include <QLocale>

#include <QRegularExpression>
#include <cmath>

double LeadingNumber(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*([-+]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch()) {
        return 0;
    }
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    return ok ? value : 0;
}

std::optional<int> RoundToInt16(double value) {
    const double rounded = std::nearbyint(value);  // the default mode rounds halves to even
    // Tested after rounding: 32767.4 becomes 32767 and fits, 32767.5 becomes 32768 and gives
    // empty, as do NaN and infinity.
    if (!std::isfinite(rounded) || rounded < -32768 || rounded > 32767) {
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

QString FormatSize(qint64 bytes) {
    if (bytes > 1000000) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(static_cast<double>(bytes) / 1000000.0, 'f', 2) +
               QStringLiteral(" MB");
    }
    // Integer division drops the remainder, so 1999 gives "1 K"; exactly 1000000 still lands here
    // as "1000 K".
    if (bytes > 1000) {
        return QString::number(bytes / 1000) + QStringLiteral(" K");
    }
    return QString::number(bytes) + QStringLiteral(" Bytes");
}
