/*
 * Cuts single fields out of a line by searching for its blanks, "!" and " :", keeping no state
 * between calls. The readers of decoded text expect the prefix or command at the very start, so
 * WithoutMessageTags has to run before them, on the raw bytes.
 */
#include "session/LineParts.h"

QString GetWord(const QString& text, int n) {
    // Positions count from 1, as the rules for words are written.
    qsizetype start = 1;
    QString word;
    for (int k = 0; k < n; ++k) {
        // j becomes the 1-based position of the run's last blank, or one past the text. With two
        // blanks between a and b, word 1 is "a" plus one blank, word 2 is "b", and word 3 gets
        // length -1.
        qsizetype j = start - 1 < text.size() ? text.indexOf(QLatin1Char(' '), start - 1) + 1 : 0;
        if (j != 0) {
            while (j < text.size() && text[j] == QLatin1Char(' ')) {
                ++j;
            }
        } else {
            j = text.size() + 1;
        }
        const qsizetype length = j - start;
        if (length < 0) {
            return kNoWord;
        }
        word = text.mid(start - 1, length);
        start = j + 1;
    }
    return word;
}

QString SenderNick(const QString& line) {
    const qsizetype bang = line.indexOf(QLatin1Char('!'));
    if (bang < 1) {
        return {};
    }
    return line.mid(1, bang - 1);
}

QString SenderUserHost(const QString& line) {
    const qsizetype bang = line.indexOf(QLatin1Char('!'));
    const qsizetype end = line.indexOf(QLatin1Char(' '));
    // A "!" after the first blank belongs to the message, not to the prefix.
    if (bang < 1 || !line.startsWith(QLatin1Char(':')) || (end >= 0 && bang > end)) {
        return {};
    }
    return line.mid(bang + 1, end < 0 ? -1 : end - bang - 1);
}

QString TrailingText(const QString& line) {
    // The command starts after the prefix, when the line has one.
    const qsizetype command =
        line.startsWith(QLatin1Char(':')) ? line.indexOf(QLatin1Char(' ')) + 1 : 0;
    if (command == 0 && line.startsWith(QLatin1Char(':'))) {
        return {};  // a prefix alone
    }
    const qsizetype trailing = line.indexOf(QLatin1String(" :"), command);
    if (trailing >= 0) {
        return line.mid(trailing + 2);
    }
    const qsizetype firstParameter = line.indexOf(QLatin1Char(' '), command);
    // Without this, ":a QUIT" would give "QUIT", the text after the last blank.
    if (firstParameter < 0) {
        return {};
    }
    return line.mid(line.lastIndexOf(QLatin1Char(' ')) + 1);
}

QString CtcpQuoted(const QString& text) {
    return kCtcpDelimiter + text + kCtcpDelimiter;
}

QByteArray WithoutMessageTags(const QByteArray& line) {
    if (!line.startsWith('@')) {
        return line;
    }
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0) {
        return {};
    }
    qsizetype start = blank;
    while (start < line.size() && line[start] == ' ') {
        ++start;
    }
    return line.mid(start);
}
