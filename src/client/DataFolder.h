#pragma once

#include <QString>

// Gleaner's data folder, the same for both programs: the one named (--home), else the per-user
// configuration folder of the application "gleaner".
QString DataFolderOrDefault(const QString& named);
