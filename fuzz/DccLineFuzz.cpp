// The DCC line parser. Besides not failing, a line it takes must hold what a transfer relies on,
// and the name written back as a DCC line (as a resume request names the file) must read back
// the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "transfers/DccLine.h"

namespace {

void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void CheckTaken(const DccLine& line) {
    if (line.Type != QLatin1String("SEND") && line.Type != QLatin1String("ACCEPT") &&
        line.Type != QLatin1String("RESUME")) {
        return;
    }
    Require(!line.FileName.isEmpty());
    Require(line.Port >= 0 && line.Port <= 65535);
    Require(line.Port > 0 || line.Passive());
    Require(line.Size >= 0);
    // A name with a quote in it has no written form that reads back when it also holds a blank.
    if (line.Type != QLatin1String("SEND") || line.FileName.contains(QLatin1Char('"'))) {
        return;
    }
    Require(line.Size > 0);
    const QString again = QStringLiteral("DCC SEND ") + DccName(line.FileName) + QLatin1Char(' ') +
                          line.Address + QLatin1Char(' ') + QString::number(line.Port) +
                          QLatin1Char(' ') + QString::number(line.Size) +
                          (line.Passive() ? QLatin1Char(' ') + line.Token : QString());
    const DccLine reread = ParseDccLine(again);
    Require(reread.Refusal.isEmpty());
    Require(reread.FileName == line.FileName);
    Require(reread.Address == line.Address);
    Require(reread.Port == line.Port && reread.Size == line.Size);
    Require(reread.Token == line.Token);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzText(data, size);
    const DccLine line = ParseDccLine(text);
    if (line.Refusal.isEmpty()) {
        CheckTaken(line);
    }
    NumberToDottedAddress(text);
    return 0;
}
