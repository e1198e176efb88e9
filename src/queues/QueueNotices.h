#pragma once

#include <QString>

// The bots' queue notices: lines from a known bot that are no offer-list line.
class QueueNotices {
public:
    void HandleQueueNotice(int botIndex, const QString& text);
};
