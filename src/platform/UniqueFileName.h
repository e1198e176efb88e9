#pragma once

#include <QString>

// The longest name a file may have on the file systems a download lands on, in bytes of UTF-8.
inline constexpr qsizetype kLongestFileNameBytes = 255;

// The name shortened to at most kLongestFileNameBytes of UTF-8, keeping its extension when that
// fits, and never splitting a character; the name itself when it fits.
QString ShortenedFileName(const QString& name);

// A name under which no file exists yet in the folder (compared without regard to case): the
// name itself, else "duplicate_1_of_" and the name, "duplicate_2_of_" ..., and so on. Each is
// shortened after its prefix is added, so that the prefix never makes a name too long to create.
QString MakeUniqueFileName(const QString& folder, const QString& name);
