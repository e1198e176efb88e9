#pragma once

#include <QString>

// Blanks (spaces only, as the wire and the profile files use them) at the ends of a text.
QString TrimLeadingBlanks(const QString& text);
QString TrimBlanks(const QString& text);
