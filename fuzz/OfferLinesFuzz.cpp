// Offer parsing: each input line is a notice of a known bot, formatting codes stripped as the
// dispatcher strips them. Lines that are no list line go on to the queue notices.
#include <cstddef>
#include <cstdint>

#include "FuzzCore.h"
#include "session/StripFormatting.h"

namespace {

const QString kBot = QStringLiteral("XDCC|Fuzz");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCore& core = FuzzCore::Shared();
    core.ConnectAndRegister();
    core.JoinBot(kBot);
    const QString prefix =
        QStringLiteral(":") + kBot + QStringLiteral("!~fuzz@127.0.0.1 NOTICE Tester :");
    for (const QString& line : FuzzText(data, size).split(QLatin1Char('\n'))) {
        core->offerParsing.HandleBotMessage(StripFormatting(prefix + line));
    }
    core.EndInput();
    return 0;
}
