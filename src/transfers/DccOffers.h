#pragma once

#include <QString>

// DCC offers from bots.
class DccOffers {
public:
    void RequestSend(const QString& line);
};
