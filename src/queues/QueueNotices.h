#pragma once

#include <QString>

class Client;

// The bots' queue notices: lines from a known bot that are no offer-list line.
class QueueNotices {
public:
    explicit QueueNotices(Client& client) : client_(client) {}

    void HandleQueueNotice(int botIndex, const QString& text);

private:
    [[maybe_unused]] Client& client_;
};
