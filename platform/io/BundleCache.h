#pragma once
// The platform's own cache of downloaded bundles, kept per World: which bundle names are cached at
// which content hash. ClearAll empties it (the host's download directory is separate and untouched).
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class BundleCache {
public:
    static void ClearAll();
    // How many times ClearAll ran in this World.
    static int ClearCount();
    static void Add(std::string_view name, std::string_view hash);
    static bool Contains(std::string_view name, std::string_view hash);
    // Drops one name at one hash; false when it was not cached.
    static bool Clear(std::string_view name, std::string_view hash);
    static size_t size();
};

}  // namespace platform
