#pragma once

#include <QChar>
#include <QString>

// Character 1 delimits CTCP messages.
inline constexpr QChar kCtcpDelimiter{char16_t(1)};

// The sender's nick of a line: from its second character up to, not including, the first "!".
QString SenderNick(const QString& line);
// Everything after the first ":" found from the line's second character on; the whole line
// when there is none.
QString TrailingText(const QString& line);
// The text between CTCP delimiters.
QString CtcpQuoted(const QString& text);
