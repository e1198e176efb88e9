#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// The input as text, decoded as the intake decodes a line from the wire.
QString FuzzText(const uint8_t* data, size_t size);
// The input as the whole content of that file; false when it cannot be written.
bool WriteFuzzFile(const QString& path, const uint8_t* data, size_t size);
// Ends the run as a finding when what a target asserts does not hold, naming it.
void FuzzRequire(bool holds, const char* what);
// Where a target's folders are made: a memory file system where the machine has one, as most
// targets write a file for every input.
QString FuzzFolderTemplate();
