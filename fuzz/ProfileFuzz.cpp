// The profile file reader and its repairs: the input is a profile file as a user may have copied
// it from another machine or edited it by hand; it is loaded as the current profile.
#include <cstddef>
#include <cstdint>

#include "FuzzCore.h"

namespace {

const QString kProfileName = QStringLiteral("Fuzzed.ini");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCore& core = FuzzCore::Shared();
    if (!WriteFuzzFile(core->profiles.ProfilePath(kProfileName), data, size)) {
        return 0;
    }
    core->general.CurrentIniFile = kProfileName;
    core->profiles.LoadProfile();
    core.EndInput();
    return 0;
}
