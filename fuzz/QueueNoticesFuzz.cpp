// Queue notices: each input line is a notice of a bot with a request under way (its first pack
// asked for by a double-click), as the offer parser hands it on.
#include <cstddef>
#include <cstdint>

#include "FuzzCore.h"
#include "offers/Tables.h"

namespace {

const QByteArray kBot = "XDCC|Fuzz";

// The bot's short list, so that it has responded and its packs have offer rows.
QByteArray BotList() {
    const QByteArray from = ":" + kBot + "!~fuzz@127.0.0.1 NOTICE Tester :";
    return from + "** 2 packs **  1 of 1 slot open\r\n" + from +
           "#1  0x [ 10M] fuzz-first.bin\r\n" + from + "#2  0x [600K] fuzz second.bin\r\n" + from +
           "Total Offered: 10.6 MB  Total Transferred: 0.00 MB\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCore& core = FuzzCore::Shared();
    core.ConnectAndRegister();
    core.JoinBot(QString::fromLatin1(kBot));
    core.FeedServerBytes(BotList());
    core->requests.OffersDblClick(1);
    const int b = FindBot(core->tables.BotTable, QString::fromLatin1(kBot));
    if (b != 0) {
        for (const QString& line : FuzzText(data, size).split(QLatin1Char('\n'))) {
            core->queueNotices.HandleQueueNotice(b, line);
        }
    }
    core.EndInput();
    return 0;
}
