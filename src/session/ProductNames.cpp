/*
 * Fills in the program's name and a version text built from the three version macros, so a new
 * version needs no change here.
 */
#include "session/ProductNames.h"

#include "session/General.h"

void SetProductNames(General& general) {
    general.AppName = QStringLiteral("Gleaner");
    general.AppVersionText = QStringLiteral("Gleaner v%1.%2.%3")
                                 .arg(GLEANER_VERSION_MAJOR)
                                 .arg(GLEANER_VERSION_MINOR)
                                 .arg(GLEANER_VERSION_PATCH);
}
