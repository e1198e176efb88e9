#pragma once

#include <QString>

// The text without IRC formatting codes (colour with its numbers, bold, plain, reverse,
// underline); em dash and bullet become "-".
QString StripFormatting(const QString& text);
