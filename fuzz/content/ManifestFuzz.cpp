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
    // Names with a tab or a line feed cannot survive a write; the parser never produces them.
    const std::string written = tavimoor::ManifestText(dic, "\r\n");
    const tavimoor::BundleVersionDic again = tavimoor::ParseManifestText(written);
    if (again.size() != dic.size()) std::abort();
    auto a = dic.begin();
    for (auto b = again.begin(); b != again.end(); ++a, ++b) {
        // A name cell keeps a carriage return only when it was the fifth cell's; names are cell 1.
        if (a->first != b->first || a->second.CRC != b->second.CRC || a->second.Size != b->second.Size ||
            a->second.bLoadFromPackaged != b->second.bLoadFromPackaged || !(a->second.Hash == b->second.Hash))
            std::abort();
    }
    return 0;
}
