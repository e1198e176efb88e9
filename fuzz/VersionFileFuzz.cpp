// The version file comparison: the input is the body the maker's host sent, stored as the
// version file and compared with this version.
#include <cstddef>
#include <cstdint>

#include "FuzzCore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCore& core = FuzzCore::Shared();
    if (!WriteFuzzFile(core->general.DataFolder + QLatin1Char('/') + VersionCheck::kVersionFileName,
                       data, size)) {
        return 0;
    }
    core->versionCheck.CompareVersionFile();
    core.EndInput();
    return 0;
}
