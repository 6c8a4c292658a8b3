/*
 * Opens zip archives as bundles and hands out the assets inside them, shared for as long as they
 * live. Both loaders check a non-zero CRC first, wrap the file range or the bytes in a zip source,
 * let open turn that into an archive, and register the result through adopt in a process-wide list
 * of weak pointers. LoadAsset and LoadManifest read through ReadEntry and keep what they build in
 * the bundle's own map. Unload closes the archive, after which lookups and reads find nothing.
 */
#include "platform/io/Bundle.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/io/Checksums.h"
#include "platform/io/LoadedLibraries.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Every bundle opened and not yet destroyed; expired entries are pruned as they are met.
std::vector<std::weak_ptr<Bundle>>& openBundles() {
    static std::vector<std::weak_ptr<Bundle>> bundles;
    return bundles;
}

// The extension decides the kind, with one exception: a Template may also come from a ".json"
// path, whatever kind that extension maps to by itself.
bool kindFits(AssetKind wanted, std::string_view path) {
    const AssetKind byExtension = AssetKindFromPath(path);
    if (wanted == byExtension) return true;
    return wanted == AssetKind::Template && path.ends_with(".json");
}

// The header holds the handle as void* so that it needs no zip header; this is the way back.
zip_t* asZip(void* p) { return static_cast<zip_t*>(p); }

std::string crcText(uint32_t crc) { return std::to_string(crc); }

}  // namespace

BundleManifest::BundleManifest(std::vector<Entry> entries) : Object("AssetBundleManifest"), entries_(std::move(entries)) {}

std::shared_ptr<BundleManifest> BundleManifest::FromJson(std::string_view json) {
    CheckJsonDepth(json, "bundle manifest");
    // With exceptions switched off the parser returns a discarded value for bad syntax, so syntax
    // errors and a wrong top-level shape end in the same runtime_error below.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_array())
        throw std::runtime_error("bundle manifest: expected an object with a \"bundles\" array");
    std::vector<Entry> entries;
    for (const auto& item : doc["bundles"]) {
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string())
            throw std::runtime_error("bundle manifest: every bundle needs a \"name\"");
        // Hash and dependencies start empty and stay so when the item lacks them; only a present
        // field of the wrong type is an error.
        Entry e{item["name"].get<std::string>(), {}, {}};
        if (item.contains("hash")) {
            if (!item["hash"].is_string()) throw std::runtime_error("bundle manifest: \"hash\" must be text");
            e.hash = item["hash"].get<std::string>();
        }
        if (item.contains("dependencies")) {
            if (!item["dependencies"].is_array()) throw std::runtime_error("bundle manifest: \"dependencies\" must be an array");
            for (const auto& d : item["dependencies"]) {
                if (!d.is_string()) throw std::runtime_error("bundle manifest: a dependency must be a name");
                e.dependencies.push_back(d.get<std::string>());
            }
        }
        entries.push_back(std::move(e));
    }
    return std::make_shared<BundleManifest>(std::move(entries));
}

std::string BundleManifest::ToJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const Entry& e : entries_) {
        nlohmann::json item = {{"name", e.name}, {"dependencies", e.dependencies}};
        // An absent hash is left out instead of written as empty text, so a manifest read without
        // hashes is written without them.
        if (!e.hash.empty()) item["hash"] = e.hash;
        list.push_back(std::move(item));
    }
    return nlohmann::json{{"bundles", list}}.dump(1);
}

std::vector<std::string> BundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> names;
    for (const Entry& e : entries_) names.push_back(e.name);
    return names;
}

const std::vector<std::string>& BundleManifest::GetAllDependencies(std::string_view bundle) const {
    // The result is a reference, so the empty answer needs storage that outlives the call. If a
    // name is listed twice, the first entry wins.
    static const std::vector<std::string> kNone;
    for (const Entry& e : entries_)
        if (e.name == bundle) return e.dependencies;
    return kNone;
}

Bundle::Bundle(std::string name) : Object(std::move(name)) {}

Bundle::~Bundle() {
    // The destructor body runs before the members are destroyed, so the archive is gone before
    // memory_, which it may be reading from. Discarding closes it without writing anything.
    if (archive_ != nullptr) zipLibrary().zip_discard(asZip(archive_));
}

// Takes over the source in every case. On success the archive owns it and frees it when discarded;
// on failure libzip leaves it with the caller, so it is freed here. archive_ is set only on
// success, so a bundle that failed to open has nothing to discard.
bool Bundle::open(void* source) {
    auto* src = static_cast<zip_source_t*>(source);
    zip_error_t error;
    zipLibrary().zip_error_init(&error);
    zip_t* za = zipLibrary().zip_open_from_source(src, ZIP_RDONLY, &error);
    if (za == nullptr) {
        Log::Error("Bundle '" + name() + "' could not be opened: " + zipLibrary().zip_error_strerror(&error));
        zipLibrary().zip_error_fini(&error);
        zipLibrary().zip_source_free(src);
        return false;
    }
    zipLibrary().zip_error_fini(&error);
    archive_ = za;
    return true;
}

// Expired entries are pruned at each registration, which keeps the list from growing as bundles
// come and go. The list holds weak pointers, so being registered does not keep a bundle open.
std::shared_ptr<Bundle> Bundle::adopt(std::shared_ptr<Bundle> bundle) {
    auto& list = openBundles();
    std::erase_if(list, [](const std::weak_ptr<Bundle>& w) { return w.expired(); });
    list.push_back(bundle);
    return bundle;
}

std::shared_ptr<Bundle> Bundle::LoadFromFile(const fs::path& file, uint32_t crc, uint64_t offset) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // The size error must be tested before is_regular_file, which overwrites ec. The second test
    // turns away directories and other special files.
    if (ec || !fs::is_regular_file(file, ec)) {
        Log::Warning("Bundle file not found: " + file.string());
        return nullptr;
    }
    // Both values are unsigned: without this check, size - offset would wrap to a huge length. A
    // file of 100 bytes with offset 40 leaves a range of 60.
    if (size < offset) {
        Log::Warning("Bundle file " + file.string() + " is shorter than its offset " + std::to_string(offset));
        return nullptr;
    }
    if (crc != 0) {
        const std::optional<uint32_t> actual = FileCrc32(file, offset);
        if (!actual) {
            Log::Warning("Bundle file could not be read: " + file.string());
            return nullptr;
        }
        if (*actual != crc) {
            Log::Error("CRC Mismatch. Provided " + crcText(crc) + ", calculated " + crcText(*actual) +
                       " from data. Will not load bundle '" + file.string() + "'");
            return nullptr;
        }
    }
    zip_error_t error;
    zipLibrary().zip_error_init(&error);
    zip_source_t* src = zipLibrary().zip_source_file_create(file.c_str(), offset, static_cast<zip_int64_t>(size - offset), &error);
    zipLibrary().zip_error_fini(&error);
    if (src == nullptr) {
        Log::Warning("Bundle file could not be read: " + file.string());
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it. The bundle is named after the
    // file alone, without its directory.
    std::shared_ptr<Bundle> bundle(new Bundle(file.filename().string()));
    if (!bundle->open(src)) return nullptr;
    return adopt(std::move(bundle));
}

std::shared_ptr<Bundle> Bundle::LoadFromMemory(std::string bytes, uint32_t crc) {
    if (crc != 0) {
        const uint32_t actual = Crc32(bytes);
        if (actual != crc) {
            Log::Error("CRC Mismatch. Provided " + crcText(crc) + ", calculated " + crcText(actual) +
                       " from data. Will not load bundle from memory");
            return nullptr;
        }
    }
    std::shared_ptr<Bundle> bundle(new Bundle(""));
    // The bytes must be in their final place before the source is created, because the source
    // keeps a pointer to them and the 0 below tells libzip not to free them. Moving or changing
    // memory_ while the archive is open would leave it reading stale memory.
    bundle->memory_ = std::move(bytes);
    zip_error_t error;
    zipLibrary().zip_error_init(&error);
    zip_source_t* src = zipLibrary().zip_source_buffer_create(bundle->memory_.data(), bundle->memory_.size(), 0, &error);
    zipLibrary().zip_error_fini(&error);
    if (src == nullptr || !bundle->open(src)) return nullptr;
    return adopt(std::move(bundle));
}

bool Bundle::Contains(std::string_view assetName) const {
    if (archive_ == nullptr) return false;
    // The lookup needs a terminated string, which a string_view does not promise, hence the copy.
    // With flags 0 the full path must match, including case.
    return zipLibrary().zip_name_locate(asZip(archive_), std::string(assetName).c_str(), 0) >= 0;
}

std::vector<std::string> Bundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    if (archive_ == nullptr) return names;
    const zip_int64_t n = zipLibrary().zip_get_num_entries(asZip(archive_), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* entry = zipLibrary().zip_get_name(asZip(archive_), static_cast<zip_uint64_t>(i), 0);
        // Names ending in a slash are directory entries, not assets. The empty test comes first,
        // since length - 1 would wrap for an empty name.
        if (entry != nullptr && *entry != '\0' && entry[std::char_traits<char>::length(entry) - 1] != '/')
            names.emplace_back(entry);
    }
    return names;
}

std::optional<std::string> Bundle::ReadEntry(std::string_view assetName) const {
    if (archive_ == nullptr) return std::nullopt;
    zip_t* za = asZip(archive_);
    const zip_int64_t index = zipLibrary().zip_name_locate(za, std::string(assetName).c_str(), 0);
    if (index < 0) return std::nullopt;
    zip_file_t* f = zipLibrary().zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
    if (f == nullptr) return std::nullopt;
    zip_stat_t st;
    std::string out;
    // The stored size comes from the archive: reserve at most a bounded amount and let the data
    // itself decide the length.
    if (zipLibrary().zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        out.reserve(static_cast<size_t>(std::min<zip_uint64_t>(st.size, 64u << 20)));
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zipLibrary().zip_fread(f, buffer, sizeof buffer);
        if (n < 0) {  // includes a failed entry CRC
            zipLibrary().zip_fclose(f);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    // Closing can still report an error after the last read, so the bytes count as good only once
    // it succeeds.
    if (zipLibrary().zip_fclose(f) != 0) return std::nullopt;
    return out;
}

std::shared_ptr<Asset> Bundle::LoadAsset(std::string_view assetName, AssetKind kind) {
    if (archive_ == nullptr || !kindFits(kind, assetName)) return nullptr;
    // The kind is part of the key, so one ".json" entry loaded as two kinds gives two separate
    // objects, each shared among its own callers.
    std::string key(AssetKindName(kind));
    key += ':';
    key += assetName;
    if (auto it = loaded_.find(key); it != loaded_.end()) {
        if (IsAlive(it->second.get())) return std::static_pointer_cast<Asset>(it->second);
        // The map still holds an object that was destroyed elsewhere. Its entry has to go, because
        // emplace below would not replace an existing key, and the asset is built afresh from the
        // archive.
        loaded_.erase(it);
    }
    std::optional<std::string> bytes = ReadEntry(assetName);
    if (!bytes) return nullptr;
    std::shared_ptr<Asset> asset = MakeAsset(kind, std::move(*bytes), assetName);
    // A failed build is not remembered, so the next call reads the entry again.
    if (asset) loaded_.emplace(std::move(key), asset);
    return asset;
}

std::shared_ptr<BundleManifest> Bundle::LoadManifest() {
    const std::string key = "manifest:";
    if (auto it = loaded_.find(key); it != loaded_.end() && IsAlive(it->second.get()))
        return std::static_pointer_cast<BundleManifest>(it->second);
    std::optional<std::string> bytes = ReadEntry(kManifestAssetName);
    if (!bytes) return nullptr;
    std::shared_ptr<BundleManifest> manifest = BundleManifest::FromJson(*bytes);
    // Assignment, unlike emplace, also replaces a manifest that is no longer alive.
    loaded_[key] = manifest;
    return manifest;
}

// The archive is discarded before memory_ is released because it may read from it. Without
// unloadAllLoadedObjects the assets live on for whoever else holds them; the bundle merely drops
// its own references. A second call finds nothing left to close.
void Bundle::Unload(bool unloadAllLoadedObjects) {
    if (archive_ != nullptr) {
        zipLibrary().zip_discard(asZip(archive_));
        archive_ = nullptr;
    }
    memory_.clear();
    memory_.shrink_to_fit();
    if (unloadAllLoadedObjects)
        for (auto& [key, object] : loaded_) object->markDestroyed();
    loaded_.clear();
    markDestroyed();
}

void Bundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Unloading may drop the last owner of a bundle; walk a snapshot.
    std::vector<std::weak_ptr<Bundle>> bundles;
    // The swap leaves the shared list empty, so a bundle opened while this loop runs joins the
    // fresh list and stays open.
    bundles.swap(openBundles());
    for (auto& weak : bundles)
        if (auto bundle = weak.lock()) bundle->Unload(unloadAllObjects);
}

size_t Bundle::LoadedCount() {
    size_t n = 0;
    for (auto& weak : openBundles())
        if (auto bundle = weak.lock(); bundle && bundle->isLoaded()) ++n;
    return n;
}

}  // namespace platform
