#pragma once

#include <QByteArray>
#include <QString>

// The wire is bytes: a received line is UTF-8 when it is valid UTF-8, else Windows-1252.
QString DecodeWireText(const QByteArray& bytes);
QString DecodeWindows1252(const QByteArray& bytes);
bool IsValidUtf8(const QByteArray& bytes);
// Outgoing text is UTF-8.
QByteArray EncodeWireText(const QString& text);
// The text without CR, LF and NUL, so that no value can put a second command on the wire.
QString SingleLine(const QString& text);
// One outgoing line as it goes on the wire: the single line, encoded, then CR LF.
QByteArray WireLine(const QString& text);
