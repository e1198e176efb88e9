/*
 * Copies the text once from left to right, leaving out formatting codes and replacing two
 * characters by a dash. ColourCodeLength tells the loop how far to jump over a colour code and its
 * numbers.
 */
#include "session/StripFormatting.h"

namespace {

constexpr QChar kColour(3);

bool IsDigitAt(const QString& text, qsizetype i) {
    // The bounds check comes first, so ColourCodeLength may ask about positions beyond the end of
    // the text.
    return i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
}

bool IsCommaAt(const QString& text, qsizetype i) {
    return i < text.size() && text[i] == QLatin1Char(',');
}

// Characters taken by a colour code at position i, the code included.
qsizetype ColourCodeLength(const QString& text, qsizetype i) {
    const bool d1 = IsDigitAt(text, i + 1);
    const bool d2 = IsDigitAt(text, i + 2);
    // The longer forms are tested before the shorter ones; otherwise "04,12" after the code would
    // lose only "04" and leave ",12" in the text.
    if (d1 && d2 && IsCommaAt(text, i + 3) && IsDigitAt(text, i + 4) && IsDigitAt(text, i + 5)) {
        return 6;
    }
    if (d1 && IsCommaAt(text, i + 2) && IsDigitAt(text, i + 3) && IsDigitAt(text, i + 4)) {
        return 5;
    }
    if (d1 && d2 && IsCommaAt(text, i + 3) && IsDigitAt(text, i + 4)) {
        return 5;
    }
    if (d1 && IsCommaAt(text, i + 2) && IsDigitAt(text, i + 3)) {
        return 4;
    }
    // At most two digits belong to a colour, so "123" after the code leaves "3" as text.
    if (d1 && d2) {
        return 3;
    }
    if (d1) {
        return 2;
    }
    // No digit follows, so only the code itself goes and a comma after it stays.
    return 1;
}

bool IsDroppedCode(QChar c) {
    return c == QChar(2) || c == QChar(15) || c == QChar(22) || c == QChar(31);
}

}  // namespace

QString StripFormatting(const QString& text) {
    QString result;
    // Each character adds at most one to the result, so this is enough room for the whole text.
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == kColour) {
            i += ColourCodeLength(text, i);
            continue;
        }
        ++i;
        if (IsDroppedCode(c)) {
            continue;
        }
        if (c == QChar(0x2014) || c == QChar(0x2022)) {
            result.append(QLatin1Char('-'));
        } else {
            result.append(c);
        }
    }
    return result;
}
