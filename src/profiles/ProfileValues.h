#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// How profile values are read, repaired and written. The file is hand-editable, so every reader
// here accepts any text and answers with something the fields can hold.

// One profile line split at its first "=": the key keeps the "=" and is lower-cased (keys ignore
// letter case); the value is everything after it, unchanged. Empty when the line has no "=".
struct ProfileLine {
    QString key;
    QString value;
};
std::optional<ProfileLine> SplitProfileLine(const QString& line);

// A check value: the value's number rounded halves to even; anything outside 0..2 reads as 0.
std::int16_t CheckValue(const QString& text);

// "True"/"False" in any letter case, or a number (non-zero is true); empty for anything else.
std::optional<bool> TruthValue(const QString& text);
QString TruthText(bool value);

// The port at the start of the text, rounded halves to even; empty unless it is 1..65535.
std::optional<int> PortNumber(const QString& text);

// A number written in decimal as the profile stores it ("0250" was read as 250).
QString DecimalText(double value);

// The first n characters, never splitting a surrogate pair.
QString FirstCharacters(const QString& text, qsizetype n);

// A name that can only mean a profile file in the data folder itself: ends in ".ini" in any letter
// case (so the marker file is never saved over), has no "/" or "\" (no other folder), and no line
// break or NUL (the marker file holds it on one line).
bool IsProfileFileName(const QString& name);

// The marker file's first field: up to the first comma or the line end, blanks trimmed; a value
// in double quotes loses its quotes (and may hold commas).
QString FirstField(const QString& line);
