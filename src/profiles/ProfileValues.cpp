/*
 * Converts between hand-editable profile text and the values the fields hold. No function here
 * keeps state. Text that cannot be used comes back as an empty optional or, for a check value, as
 * 0, so a bad line never stops a load.
 */
#include "profiles/ProfileValues.h"

#include <algorithm>
#include <cmath>

#include "platform/NumberText.h"

std::optional<ProfileLine> SplitProfileLine(const QString& line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) {
        return std::nullopt;
    }
    // "Key=a=b" gives the key "key=" and the value "a=b".
    return ProfileLine{line.left(equals + 1).toLower(), line.mid(equals + 1)};
}

std::int16_t CheckValue(const QString& text) {
    // "2.5" rounds to 2 and is kept, while "3" reads as 0.
    const std::optional<int> value = RoundToInt16(LeadingNumber(text));
    if (!value || *value < 0 || *value > 2) {
        return 0;
    }
    return static_cast<std::int16_t>(*value);
}

std::optional<bool> TruthValue(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    bool isNumber = false;
    const double number = trimmed.toDouble(&isNumber);
    if (!isNumber) {
        return std::nullopt;
    }
    return number != 0;
}

QString TruthText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<int> PortNumber(const QString& text) {
    const double rounded = std::nearbyint(LeadingNumber(text));  // halves to even
    // The negated range also refuses NaN, for which both comparisons are false, so the cast below
    // sees only values that fit.
    if (!(rounded >= 1 && rounded <= 65535)) {
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

QString DecimalText(double value) {
    return QString::number(value, 'g', 15);
}

QString FirstCharacters(const QString& text, qsizetype n) {
    if (text.size() <= n) {
        return text;
    }
    // The cut moves back by one here, so the result can be n - 1 long.
    if (n > 0 && text.at(n - 1).isHighSurrogate()) {
        --n;
    }
    return text.left(n);
}

bool IsProfileFileName(const QString& name) {
    const auto refused = [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('\r') ||
               c == QLatin1Char('\n') || c.isNull();
    };
    // The ending also rules out "", "." and "..".
    return name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive) &&
           std::none_of(name.begin(), name.end(), refused);
}

QString FirstField(const QString& line) {
    const QString text = line.trimmed();
    if (text.startsWith(QLatin1Char('"'))) {
        const qsizetype close = text.indexOf(QLatin1Char('"'), 1);
        // A missing closing quote keeps the rest of the line.
        return close < 0 ? text.mid(1) : text.mid(1, close - 1);
    }
    // Without a comma indexOf gives -1, and left(-1) returns the whole text.
    return text.left(text.indexOf(QLatin1Char(','))).trimmed();
}
