#include "transfers/DccOffers.h"

// Receiving comes with the transfer work; until then offers are not taken up.
void DccOffers::RequestSend(const QString&) {}
