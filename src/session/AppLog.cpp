/*
 * Adds timed lines to the Messages log and shifts server lines through a fixed array.
 */
#include "session/AppLog.h"

#include "platform/Clock.h"
#include "session/MainViewState.h"

void AppLog::AddToLog(const QString& text) {
    views_.LogList.Append(clock_.Now().toString(QStringLiteral("hh:mm")) + QLatin1Char(' ') + text);
    // One line is added per call, so removing one is enough to hold the limit.
    if (views_.LogList.Count() > kMostLogLines) {
        views_.LogList.RemoveFirst();
    }
    // Counted again after the trim: 10 lines give top index 7.
    const int count = views_.LogList.Count();
    if (count > 3) {
        views_.LogList.SetTopIndex(count - 3);
    }
}

void AppLog::AddServerWindowLine(const QString& text) {
    auto& lines = serverWindowLines_;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        lines[i] = lines[i + 1];
    }
    lines.back() = text;
    // A hidden frame is brought up to date by the next line that arrives while it shows.
    if (!tabs_.ServerWindowVisible()) {
        return;
    }
    QString shown;
    // Starts at 1 because slot 0 holds the line pushed out.
    for (size_t i = 1; i < lines.size(); ++i) {
        shown += lines[i] + QStringLiteral("\r\n");
    }
    views_.txtServerWindow.SetText(shown);
}
