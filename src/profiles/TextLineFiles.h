#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Small text files of lines (profiles, the marker file): UTF-8, each line ending in CR LF.

// Writes the lines to a temporary file beside the target and renames it over the target, so a
// failure part-way leaves the old file whole. CR and LF inside a line are dropped. False when
// anything fails, or the path is empty. The file is the user's alone (mode 0600).
[[nodiscard]] bool WriteTextLines(const QString& path, const QStringList& lines);

// The file's lines without their line ends, each read as UTF-8 when valid, else Windows-1252;
// empty when the file is not a regular file or cannot be read.
std::optional<QStringList> ReadTextLines(const QString& path);
