/*
 * Trims by finding the first and last non-space positions and copying the part between; tabs and
 * other whitespace stay.
 */
#include "platform/TextTrim.h"

namespace {

qsizetype FirstNonBlank(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && text[first] == QLatin1Char(' ')) {
        ++first;
    }
    return first;
}

}  // namespace

QString TrimLeadingBlanks(const QString& text) {
    return text.mid(FirstNonBlank(text));
}

QString TrimBlanks(const QString& text) {
    const qsizetype first = FirstNonBlank(text);
    qsizetype last = text.size();
    // Stopping at first keeps the length from going negative when the text is all spaces.
    while (last > first && text[last - 1] == QLatin1Char(' ')) {
        --last;
    }
    return text.mid(first, last - first);
}
