#pragma once

#include <QByteArray>
#include <QString>

// The wire is bytes: a received line is UTF-8 when it is valid UTF-8, else Windows-1252.
QString DecodeWireText(const QByteArray& bytes);
QString DecodeWindows1252(const QByteArray& bytes);
bool IsValidUtf8(const QByteArray& bytes);
// Outgoing text is UTF-8.
QByteArray EncodeWireText(const QString& text);
