// Opening a bundle file: arbitrary bytes are written to a file and opened at an offset taken from
// the first byte, with and without a CRC; every entry is read and the manifest parsed. Bad input
// must give nothing or a std::runtime_error, never a crash or a leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Log.h"
#include "platform/io/Bundle.h"
#include "platform/io/Checksums.h"

namespace {

const std::filesystem::path& scratchFile() {
    static const std::filesystem::path file = [] {
        platform::Log::SetConsoleEnabled(false);
        return std::filesystem::temp_directory_path() / ("tavimoor-bundle-fuzz-" + std::to_string(::getpid()) + ".ab");
    }();
    return file;
}

void exercise(const std::shared_ptr<platform::Bundle>& bundle) {
    if (!bundle) return;
    for (const std::string& name : bundle->GetAllAssetNames()) {
        (void)bundle->ReadEntry(name);
        (void)bundle->LoadAsset(name, platform::AssetKindFromPath(name));
    }
    try {
        (void)bundle->LoadManifest();
    } catch (const std::runtime_error&) {
    }
    bundle->Unload(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint64_t offset = data[0] % 32;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    try {
        exercise(platform::Bundle::LoadFromFile(scratchFile(), 0, offset));
        const uint32_t crc = offset <= bytes.size() ? platform::Crc32(std::string_view(bytes).substr(offset)) : 1;
        exercise(platform::Bundle::LoadFromFile(scratchFile(), crc == 0 ? 1 : crc, offset));
        exercise(platform::Bundle::LoadFromMemory(bytes));
    } catch (const std::runtime_error&) {
        // Malformed JSON documents inside an entry (templates, atlases, materials) throw by design.
    }
    platform::Bundle::UnloadAllAssetBundles(true);
    return 0;
}
