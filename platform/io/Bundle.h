#pragma once
// Bundles: zip archives of assets named by project path ("Assets/UI/Main.prefab"), readable with
// `unzip -l`. A bundle is opened from a file at a byte offset (the scrambling prefix is skipped
// that way) with an expected CRC-32 of the bytes from that offset on; 0 means no check. A mismatch
// opens nothing and logs an error containing "CRC Mismatch".
//
// The bundle "AssetBundles" carries the bundle manifest, the entry "AssetBundleManifest": every
// bundle with its dependencies, direct and indirect, in order.
//
// Open bundles are tracked process-wide (as an engine does), so UnloadAllAssetBundles can close
// them all and destroy every asset loaded from them. Main thread only.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/io/Assets.h"

namespace platform {

// JSON: {"bundles": [{"name": "ui.ab", "hash": "<32 hex digits>", "dependencies": ["common.ab", ...]},
// ...]}, where the dependency list is already the full closure in load order. The hashes make the
// manifest bundle change whenever any bundle changes, so its CRC tells whether the content did.
class BundleManifest : public Object {
public:
    struct Entry {
        std::string name;
        std::vector<std::string> dependencies;
        std::string hash;  // optional
    };
    explicit BundleManifest(std::vector<Entry> entries);
    // Malformed documents throw std::runtime_error.
    static std::shared_ptr<BundleManifest> FromJson(std::string_view json);
    std::string ToJson() const;

    std::vector<std::string> GetAllAssetBundles() const;
    // Empty for a bundle the manifest does not list.
    const std::vector<std::string>& GetAllDependencies(std::string_view bundle) const;

private:
    std::vector<Entry> entries_;
};

class Bundle : public Object {
public:
    static constexpr std::string_view kManifestAssetName = "AssetBundleManifest";

    // nullptr when the file is missing or shorter than the offset (a warning), is not a bundle or
    // fails its CRC (an error).
    static std::shared_ptr<Bundle> LoadFromFile(const std::filesystem::path& file, uint32_t crc = 0, uint64_t offset = 0);
    // A bundle held in memory (fetched bytes that are never written to disk).
    static std::shared_ptr<Bundle> LoadFromMemory(std::string bytes, uint32_t crc = 0);
    ~Bundle() override;

    bool Contains(std::string_view assetName) const;
    std::vector<std::string> GetAllAssetNames() const;
    // The asset of that kind (by extension, as for packaged resources), loaded once and then shared;
    // nullptr when absent, of another kind, unreadable, or the bundle is unloaded.
    std::shared_ptr<Asset> LoadAsset(std::string_view assetName, AssetKind kind);
    // The entry's bytes; nothing when absent or unreadable.
    std::optional<std::string> ReadEntry(std::string_view assetName) const;
    // The bundle manifest entry; nullptr when absent. A malformed manifest throws.
    std::shared_ptr<BundleManifest> LoadManifest();

    // Closes the archive; with unloadAllLoadedObjects every asset loaded from it is destroyed too.
    void Unload(bool unloadAllLoadedObjects);
    bool isLoaded() const { return archive_ != nullptr; }

    static void UnloadAllAssetBundles(bool unloadAllObjects);
    static size_t LoadedCount();

private:
    explicit Bundle(std::string name);
    bool open(void* source);  // takes the zip_source_t*
    static std::shared_ptr<Bundle> adopt(std::shared_ptr<Bundle> bundle);

    void* archive_ = nullptr;  // zip_t*
    std::string memory_;       // backing bytes of a bundle loaded from memory
    std::map<std::string, std::shared_ptr<Object>, std::less<>> loaded_;
};

}  // namespace platform
