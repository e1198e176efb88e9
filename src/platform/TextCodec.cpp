/*
 * Converts between wire bytes and text. Decoding tries UTF-8 for the whole input and falls back to
 * Windows-1252, where every byte maps to a character, so it always gives a result. Outgoing lines
 * are stripped, encoded and then terminated.
 */
#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <array>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; undefined bytes map to their C1 code.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString DecodeWindows1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Made unsigned first, since a signed char would turn 0x80 into -128 and miss the range
        // test. Byte 0x93 then reads entry 19, U+201C.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte < 0xA0) {
            text.append(QChar(kHighControls[byte - 0x80]));
        } else {
            text.append(QChar(byte));
        }
    }
    return text;
}

bool IsValidUtf8(const QByteArray& bytes) {
    // Stateless, so a sequence cut off at the end counts as an error instead of waiting for more
    // bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

QString DecodeWireText(const QByteArray& bytes) {
    if (IsValidUtf8(bytes)) {
        return QString::fromUtf8(bytes);
    }
    return DecodeWindows1252(bytes);
}

QByteArray EncodeWireText(const QString& text) {
    return text.toUtf8();
}

QString SingleLine(const QString& text) {
    QString line = text;
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    line.remove(QChar(0));
    return line;
}

QByteArray WireLine(const QString& text) {
    // The terminator is added after stripping, which would remove it.
    return EncodeWireText(SingleLine(text)) + QByteArrayLiteral("\r\n");
}
