/*
 * Turns project paths into files under the root and files into cached assets. Load checks the
 * kind, then the cache, and only then reads through ReadBytes, which relies on Resolve for both
 * the lexical check and the check with links followed. The root and the cache live in the shared
 * IO state.
 */
#include "platform/io/Resources.h"

#include <system_error>

#include "platform/core/Files.h"
#include "platform/io/detail/IoState.h"

namespace platform {

namespace {

detail::IoState& state() { return detail::Io(); }

bool kindFits(AssetKind wanted, std::string_view path) {
    const AssetKind byExtension = AssetKindFromPath(path);
    if (wanted == byExtension) return true;
    if (wanted != AssetKind::Template) return false;
    // The length is tested first because size() - 5 would wrap for a shorter path and substr would
    // throw.
    return path.size() >= 5 && path.substr(path.size() - 5) == ".json";
}

// True when `file` resolves (links followed) to a place inside `root`.
bool staysInside(const std::filesystem::path& root, const std::filesystem::path& file) {
    std::error_code ec;
    const auto realRoot = std::filesystem::weakly_canonical(root, ec);
    if (ec) return false;
    const auto realFile = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
    auto r = realRoot.begin();
    auto f = realFile.begin();
    // Compares whole path components, not characters, so with the root /a/res the file
    // /a/resources/x is refused although its text starts the same.
    for (; r != realRoot.end(); ++r, ++f)
        if (f == realFile.end() || *r != *f) return false;
    return true;
}

}  // namespace

bool Resources::IsSafeProjectPath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Also catches doubled and trailing slashes: "a//b" has an empty middle part, "a/" an
        // empty last one.
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view projectPath) {
    const std::filesystem::path& r = state().resourcesRoot;
    if (r.empty() || !IsSafeProjectPath(projectPath)) return std::nullopt;
    std::filesystem::path file = r / std::filesystem::path(std::string(projectPath));
    if (!staysInside(r, file)) return std::nullopt;
    return file;
}

std::optional<std::string> Resources::ReadBytes(std::string_view projectPath) {
    auto file = Resolve(projectPath);
    if (!file) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*file, ec)) return std::nullopt;
    std::string bytes = ReadWholeFile(*file, ec);
    if (ec) return std::nullopt;
    return bytes;
}

std::shared_ptr<Asset> Resources::Load(AssetKind kind, std::string_view projectPath) {
    if (!kindFits(kind, projectPath)) return nullptr;
    detail::IoState& s = state();
    // The kind is part of the key, so one path loaded as two kinds has two entries.
    std::string key(AssetKindName(kind));
    key += ':';
    key += projectPath;
    if (auto it = s.resourceCache.find(key); it != s.resourceCache.end()) {
        if (IsAlive(it->second.get())) return it->second;
        // The destroyed asset's entry must go first, since the emplace below would not replace an
        // existing key.
        s.resourceCache.erase(it);
    }
    std::optional<std::string> bytes = ReadBytes(projectPath);
    if (!bytes) return nullptr;
    std::shared_ptr<Asset> asset = MakeAsset(kind, std::move(*bytes), projectPath);
    // A failed load is not cached, so the next call reads the file again.
    if (asset) s.resourceCache.emplace(std::move(key), asset);
    return asset;
}

void Resources::SetRoot(std::filesystem::path root) {
    detail::IoState& s = state();
    s.resourcesRoot = std::move(root);
    // The keys do not include the root, so old entries would otherwise answer for files under the
    // new one.
    s.resourceCache.clear();
}

std::filesystem::path Resources::root() { return state().resourcesRoot; }

void Resources::UnloadAll() { state().resourceCache.clear(); }

}  // namespace platform
