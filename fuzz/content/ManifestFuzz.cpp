// The bundle version manifest parser on arbitrary text: it either throws ManifestFormatError or
// gives a map that survives a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/ManifestText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tavimoor::BundleVersionDic dic;
    try {
        dic = tavimoor::ParseManifestText(text);
    } catch (const tavimoor::ManifestFormatError&) {
        return 0;
    }
    // Names never hold a tab or a line feed (the parser cuts there), so a written map reads back
    // as the same entries in the same order.
    const std::string written = tavimoor::ManifestText(dic, "\r\n");
    const tavimoor::BundleVersionDic again = tavimoor::ParseManifestText(written);
    if (again.size() != dic.size()) std::abort();
    auto a = dic.begin();
    for (auto b = again.begin(); b != again.end(); ++a, ++b) {
        const auto [nameA, va] = *a;
        const auto [nameB, vb] = *b;
        if (nameA != nameB || va.CRC != vb.CRC || va.Size != vb.Size || va.bLoadFromPackaged != vb.bLoadFromPackaged ||
            !(va.Hash == vb.Hash))
            std::abort();
        if (!again.contains(nameA)) std::abort();
    }
    return 0;
}
