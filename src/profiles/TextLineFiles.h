#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Small text files of lines (profiles, the marker file): UTF-8, each line ending in CR LF.

// Writes the lines to a temporary file beside the target and renames it over the target, so a
// failure part-way leaves the old file whole. False when anything fails.
bool WriteTextLines(const QString& path, const QStringList& lines);

// The file's lines without their line ends, each read as UTF-8 when valid, else Windows-1252;
// empty when the file cannot be read.
std::optional<QStringList> ReadTextLines(const QString& path);
