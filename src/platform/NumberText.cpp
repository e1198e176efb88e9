/*
 * Turns loosely formatted text into numbers: a regular expression picks the numeric prefix for
 * conversion, and a separate rounding step gives an integer or nothing.
 */
#include "platform/NumberText.h"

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
    // A matched prefix can still fail to convert: 1e999 overflows a double and gives 0.
    const double value = match.captured(1).toDouble(&ok);
    return ok ? value : 0;
}

std::optional<int> RoundToInt16(double value) {
    const double rounded = std::nearbyint(value);  // the default mode rounds halves to even
    // Tested after rounding: 32767.4 passes as 32767, 32767.5 becomes 32768 and is refused.
    if (!std::isfinite(rounded) || rounded < -32768 || rounded > 32767) {
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}
