/*
 * Scans from the start of the text on each call, cutting off one word per round until the n-th.
 */
#include "session/GetWord.h"

QString GetWord(const QString& text, int n) {
    // Positions count from 1, as the rules for words are written.
    qsizetype start = 1;
    QString word;
    for (int k = 0; k < n; ++k) {
        qsizetype j = start - 1 < text.size() ? text.indexOf(QLatin1Char(' '), start - 1) + 1 : 0;
        if (j != 0) {
            while (j < text.size() && text[j] == QLatin1Char(' ')) {
                ++j;
            }
        } else {
            j = text.size() + 1;
        }
        const qsizetype length = j - start;
        // For "a", round one leaves start at 3; round two has j = 2, so length is -1.
        if (length < 0) {
            return kNoWord;
        }
        word = text.mid(start - 1, length);
        start = j + 1;
    }
    return word;
}
