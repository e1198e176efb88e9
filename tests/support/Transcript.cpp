/*
 * Reads recorded traffic back into the bytes that went over the wire. Each line of the file is
 * matched against one pattern, its quoted body is unescaped, and the server's lines of one
 * connection can then be picked out and decoded as text.
 */
#include "support/Transcript.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "platform/TextCodec.h"

namespace {

// Undoes a Python bytes repr body (the text between the quotes).
QByteArray FromRepr(const QString& body) {
    QByteArray bytes;
    const QByteArray raw = body.toLatin1();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (raw[i] != '\\' || i + 1 >= raw.size()) {
            bytes += raw[i];
            continue;
        }
        const char next = raw[++i];
        switch (next) {
            case 'x':
                // Takes two hex digits and steps over them: \x41B gives the byte 0x41, and the
                // loop goes on at B.
                bytes += static_cast<char>(raw.mid(i + 1, 2).toInt(nullptr, 16));
                i += 2;
                break;
            case 'n':
                bytes += '\n';
                break;
            case 'r':
                bytes += '\r';
                break;
            case 't':
                bytes += '\t';
                break;
            // Covers the escaped backslash and quotes, which stand for themselves.
            default:
                bytes += next;
        }
    }
    return bytes;
}

}  // namespace

std::vector<TranscriptLine> LoadTranscript(const QString& fileName) {
    // The closing quote must be the same kind as the opening one, since Python switches to double
    // quotes around text that holds a single quote.
    static const QRegularExpression shape(
        QStringLiteral("^\\s*[0-9.]+\\s+(\\S+)\\s+(\\S>\\S)\\s+b(['\"])(.*)\\3\\s*$"));
    std::vector<TranscriptLine> lines;
    QFile file(QStringLiteral(GLEANER_FIXTURES_DIR "/transcripts/") + fileName);
    // A file that cannot be opened gives an empty list, the same as one without matching lines.
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    while (!file.atEnd()) {
        const QString text = QString::fromLatin1(file.readLine()).chopped(1);
        const QRegularExpressionMatch match = shape.match(text);
        if (match.hasMatch()) {
            lines.push_back({match.captured(1), match.captured(2), FromRepr(match.captured(4))});
        }
    }
    return lines;
}

QStringList ServerLinesOf(const QString& fileName, const QString& connection) {
    QStringList lines;
    for (const TranscriptLine& line : LoadTranscript(fileName)) {
        if (line.direction == QLatin1String("S>C") && line.connection == connection) {
            lines << DecodeWireText(line.bytes);
        }
    }
    return lines;
}
