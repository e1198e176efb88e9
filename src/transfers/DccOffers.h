#pragma once

#include <QString>

class Client;

// DCC offers from bots.
class DccOffers {
public:
    explicit DccOffers(Client& client) : client_(client) {}

    void RequestSend(const QString& line);

private:
    [[maybe_unused]] Client& client_;
};
