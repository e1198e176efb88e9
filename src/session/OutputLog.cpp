/*
 * Defines the logging category, whose debug messages are off by default.
 */
#include "session/OutputLog.h"

Q_LOGGING_CATEGORY(OutputLog, "gleaner.output", QtWarningMsg)
