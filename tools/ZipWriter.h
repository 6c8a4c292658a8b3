#pragma once
// Writes bundle archives with fixed entry times and a fixed entry order, so that packing the same
// input twice gives the same bytes.
#include <string>
#include <utility>
#include <vector>

namespace tavimoor::tools {

struct ZipEntry {
    std::string name;  // project path inside the bundle
    std::string bytes;
};

// The archive's bytes; entries are written in the order given. Media that is compressed already
// (images, sounds) and data that does not shrink are stored, everything else deflated at a fast
// level. A plain zip: at most 65534 entries and below 4 GiB. Throws std::runtime_error on failure.
std::string BuildZip(const std::vector<ZipEntry>& entries);

}  // namespace tavimoor::tools
