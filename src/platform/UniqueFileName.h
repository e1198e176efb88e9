#pragma once

#include <QString>

// A name under which no file exists yet in the folder (compared without regard to case): the
// name itself, else "duplicate_1_of_" and the name, "duplicate_2_of_" ..., and so on.
QString MakeUniqueFileName(const QString& folder, const QString& name);
