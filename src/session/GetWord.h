#pragma once

#include <QString>

inline const QString kNoWord = QStringLiteral("%error%");

// The n-th blank-separated word (n from 1), or "%error%" when there is none. All blanks of a run
// but the last stay at the end of the word before it; n = 0 gives an empty text.
QString GetWord(const QString& text, int n);
