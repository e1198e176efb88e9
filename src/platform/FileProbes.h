#pragma once

#include <QString>
#include <cstdint>

// True when the file is a regular file that can be opened for reading; false on any failure
// (folders, pipes, sockets and devices included).
bool FileExists(const QString& path);

// The file's attribute bits, or 999 when they cannot be read (as a rule: no such file).
// Linux has no attribute word: the permission bits stand in for it.
constexpr std::uint32_t kNoFileAttributes = 999;
std::uint32_t ReadFileAttributes(const QString& path);

// Makes the folder, and the folders above it, when missing. Empty when files can now be made in
// it; else why not, naming the folder in the way.
QString MakeWritableFolder(const QString& folder);

// The folder with a final "/".
QString WithFinalSlash(const QString& folder);
