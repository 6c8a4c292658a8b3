#pragma once
// The bundle version manifest's text format, shared by the local file, the packaged copy, the
// remote copy and the content build step:
//   an optional UTF-8 byte-order mark; lines split at LF; line 1 a header (ignored);
//   every further line "name \t hash \t CRC \t packaged \t size" (more cells ignored, fewer: the
//   line is skipped); hash 32 hex digits, CRC unsigned 32-bit decimal, packaged "true"/"false" in
//   any letter case, size signed 64-bit decimal, each with white space around allowed.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "content/OrderedMap.h"
#include "platform/core/Hash128.h"

namespace tavimoor {

struct BundleVersionEntry {
    platform::Hash128 Hash;
    uint32_t CRC = 0;
    bool bLoadFromPackaged = false;
    int64_t Size = 0;
};

using BundleVersionDic = OrderedMap<BundleVersionEntry>;

// A cell that is not its number or flag, a bad hash, a repeated name.
struct ManifestFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kManifestHeader = "包名\tHash\tCRC\t是否SteamingAssets读取\tSize";

BundleVersionDic ParseManifestText(std::string_view text);
// Whether the text is a manifest as the writer leaves it: a header line, every line ended by a
// line feed, and every line after the header a bundle line of five cells or more. A text cut
// short or damaged fails this, where ParseManifestText would quietly skip what it cannot read.
bool IsWholeManifestText(std::string_view text);
// Byte-order mark, header, one line per entry in the map's order, each ended by lineBreak.
std::string ManifestText(const BundleVersionDic& dic, std::string_view lineBreak);

}  // namespace tavimoor
