#pragma once

#include <QLoggingCategory>

// The debug log of what the client declined to send: lines others asked for beyond the limits.
// Shown with QT_LOGGING_RULES="gleaner.output.debug=true".
Q_DECLARE_LOGGING_CATEGORY(OutputLog)
