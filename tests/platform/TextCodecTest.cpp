/*
 * Tests the conversion between text and the bytes on the wire. DecodeWireText reads valid UTF-8 as
 * such and anything else as Windows-1252, while EncodeWireText writes UTF-8. WireLine adds the
 * line end and removes characters that would break the line.
 */
#include <gtest/gtest.h>

#include "platform/TextCodec.h"

TEST(TextCodec, ValidUtf8IsReadAsUtf8) {
    // The literal is split because "b" is a hex digit and would otherwise become part of the
    // escape before it.
    EXPECT_EQ(DecodeWireText("l\xc3\xa4"
                             "b-\xc3\xb1"),
              QStringLiteral("l\u00e4b-\u00f1"));
    EXPECT_EQ(DecodeWireText("plain"), QStringLiteral("plain"));
}

TEST(TextCodec, InvalidUtf8FallsBackToWindows1252) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // Byte 0x81 has no character in Windows-1252 and comes through as U+0081 instead of being
    // lost.
    const Case cases[] = {
        {"caf\xe9", QStringLiteral("caf\u00e9")},
        {"\x93quoted\x94", QStringLiteral("\u201cquoted\u201d")},
        {"a\x97"
         "b\x95"
         "c",
         QStringLiteral("a\u2014b\u2022c")},
        {"\x80\x81", QStringLiteral("\u20ac\u0081")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeWireText(c.bytes), c.text) << c.bytes.toHex().constData();
    }
}

TEST(TextCodec, OutgoingTextIsUtf8) {
    EXPECT_EQ(EncodeWireText(QStringLiteral("\u00e4\u20ac")), QByteArray("\xc3\xa4\xe2\x82\xac"));
}

TEST(TextCodec, AnOutgoingLineIsOneLineEndingInCrLf) {
    EXPECT_EQ(WireLine(QStringLiteral("PONG irc.test")), QByteArray("PONG irc.test\r\n"));
    // CR, LF and the null character are dropped and the rest is joined, so one call cannot send
    // two lines.
    EXPECT_EQ(WireLine(QStringLiteral("a\rb\nc") + QChar(0) + "d"), QByteArray("abcd\r\n"));
    EXPECT_EQ(WireLine(QString()), QByteArray("\r\n"));
}
