#pragma once

#include <QStringList>
#include <functional>

#include "session/LineRoutes.h"

// A handler table whose every route notes its name, then runs onCall (if set) with the route's
// name and the line.
class RecordingHandlers {
public:
    RecordingHandlers() {
        for (int i = 0; i < kLineRouteCount; ++i) {
            const QString name = RouteName(static_cast<LineRoute>(i));
            table[static_cast<size_t>(i)] = [this, name](const QString& line) {
                calls << name;
                if (onCall) {
                    onCall(name, line);
                }
            };
        }
    }
    RecordingHandlers(const RecordingHandlers&) = delete;
    RecordingHandlers& operator=(const RecordingHandlers&) = delete;

    QStringList calls;
    std::function<void(const QString& handler, const QString& line)> onCall;
    LineHandlerTable table;
};
