#pragma once

#include <QString>

// The text after its last ":" or "\"; the whole text when it has neither.
QString StripFilePath(const QString& text);

// The offered name as the client stores it: the path characters replaced by "_" (a name holding
// ":\" first loses its path). Then made safe, because the name decides where a file is written:
// control and format characters (bidi overrides among them) become "_", trailing dots and blanks
// go, a leading "." or "-" becomes "_", an empty name becomes "_", and a name longer than 255 bytes
// is shortened, keeping its extension.
QString SanitisedFileName(const QString& offered);

// Why no file can be made in the folder under a name PathInsideFolder refused.
QString FolderProblem(const QString& folder);

// The path of the file in the folder, from the folder's canonical path, when it lies inside it: the
// name names no other folder and an existing file there is no link that leads out. Empty
// otherwise.
QString PathInsideFolder(const QString& folder, const QString& name);
