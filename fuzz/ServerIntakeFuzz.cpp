// The server connection's intake and dispatch: the input is what the server sends after
// registration, in pieces as the network would cut them, with the tick handlers run between
// pieces. The newest offer is requested once, as a double-click would, so that queue notices and
// DCC offers meet a request under way.
#include <cstddef>
#include <cstdint>

#include "FuzzCore.h"

namespace {

constexpr size_t kPieceBytes = 509;
constexpr qint64 kMsBetweenPieces = 700;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCore& core = FuzzCore::Shared();
    core.ConnectAndRegister();
    bool requested = false;
    for (size_t at = 0; at < size; at += kPieceBytes) {
        const size_t piece = std::min(kPieceBytes, size - at);
        core.FeedServerBytes(
            QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(piece)));
        const int newestOffer = core->tables.NextOfferRow - 1;
        if (!requested && newestOffer > 0) {
            core->requests.OffersDblClick(newestOffer);
            requested = true;
        }
        core.RunDueTimers(kMsBetweenPieces);
    }
    core.EndInput();
    return 0;
}
