/*
 * Tracks cached bundles as a set of combined name and hash keys in the shared IO state, holding no
 * bundle data.
 */
#include "platform/io/BundleCache.h"

#include "platform/io/detail/IoState.h"

namespace platform {

namespace {
detail::BundleCacheState& state() { return detail::Io().bundleCache; }
std::string key(std::string_view name, std::string_view hash) {
    std::string k(name);
    // The line break keeps the parts apart: without it "ab" with "c" and "a" with "bc" would both
    // become "abc".
    k += '\n';
    k += hash;
    return k;
}
}  // namespace

void BundleCache::ClearAll() {
    auto& s = state();
    s.entries.clear();
    // Counts calls, even when nothing was cached.
    ++s.clearCount;
}

int BundleCache::ClearCount() { return state().clearCount; }
void BundleCache::Add(std::string_view name, std::string_view hash) { state().entries.insert(key(name, hash)); }
bool BundleCache::Contains(std::string_view name, std::string_view hash) { return state().entries.count(key(name, hash)) > 0; }
bool BundleCache::Clear(std::string_view name, std::string_view hash) { return state().entries.erase(key(name, hash)) > 0; }
size_t BundleCache::size() { return state().entries.size(); }

}  // namespace platform
