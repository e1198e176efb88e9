#pragma once

#include <QString>

// The sender's nick of a line: from its second character up to, not including, the first "!".
QString SenderNick(const QString& line);
// Everything after the first ":" found from the line's second character on; the whole line
// when there is none.
QString TrailingText(const QString& line);
