#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// Reading a received IRC line: its words, its sender, its trailing text, its CTCP text, its tags.

inline const QString kNoWord = QStringLiteral("%error%");

// The n-th blank-separated word (n from 1), or "%error%" when there is none. All blanks of a run
// but the last stay at the end of the word before it; n = 0 gives an empty text.
QString GetWord(const QString& text, int n);

// Character 1 delimits CTCP messages.
inline constexpr QChar kCtcpDelimiter{char16_t(1)};

// The sender's nick of a line: from its second character up to, not including, the first "!".
QString SenderNick(const QString& line);
// The sender's user and host ("~bot@host.example"): what follows the nick's "!" in the prefix;
// empty when the line names none.
QString SenderUserHost(const QString& line);
// The line's trailing text: everything after the first " :" that follows the sender's prefix,
// so that a ":" inside the prefix (an IPv6 address) does not count. Without one, the last
// parameter after the command ("JOIN #lab" gives "#lab"); empty when there is none.
QString TrailingText(const QString& line);
// The text between CTCP delimiters.
QString CtcpQuoted(const QString& text);
// The line without the message tags ("@time=...;x=y ") that a server puts before it when a
// capability asks for them.
QByteArray WithoutMessageTags(const QByteArray& line);
