/*
 * Resolves an asset path to a loaded asset. A path in the atlas table is served as a sprite of its
 * atlas, and other paths are mapped to a bundle, which is opened together with its dependencies.
 * Init fills the tables through the same Load that later reads them, and BundleVersion's manifest
 * must be in place before it runs, because that decides where a bundle is opened from and with
 * which CRC.
 */
#include "content/BundleLoader.h"

#include <stdexcept>

#include "content/BundleDownloader.h"
#include "content/BundleVersion.h"
#include "content/HotUpdate.h"
#include "platform/core/Log.h"
#include "platform/io/DataDirs.h"

namespace tavimoor {

void BundleLoader::Init() {
    platform::Bundle::UnloadAllAssetBundles(true);
    loadedBundleDic.clear();
    manifest.reset();
    abNameDic.clear();
    atlasDic.clear();
    // From here loadedBundleDic gains just what this Init opens, so its null entries at the end
    // are this Init's failures.
    unopenedAtInit_.clear();
    if (!BundleVersion::HasBundleVersion()) return;
    // The tables are read with explicit bundle names, which works while abNameDic is still empty.
    // The manifest is still null too, so no dependencies are opened for them.
    abNameDic = GetABNameInfo();
    atlasDic = GetAtlasInfo();
    if (std::shared_ptr<platform::Bundle> main = LoadBundle(BundleVersion::kMainBundle)) manifest = main->LoadManifest();
    for (const auto& [name, bundle] : loadedBundleDic)
        if (!bundle && BundleVersion::bundleVersionDic.contains(name)) unopenedAtInit_.push_back(name);
}

NameTable BundleLoader::readTable(const char* asset, const char* bundle) {
    auto text = std::dynamic_pointer_cast<platform::TextAsset>(Load(platform::AssetKind::Text, asset, bundle));
    if (!text) return {};
    return ParseNameTable(text->text(), asset);
}

NameTable BundleLoader::GetABNameInfo() { return readTable(kNameTableAsset, kNameTableBundle); }
NameTable BundleLoader::GetAtlasInfo() { return readTable(kAtlasTableAsset, kAtlasTableBundle); }

std::shared_ptr<platform::Asset> BundleLoader::Load(platform::AssetKind kind, std::string_view path, std::string_view abName) {
    if (auto atlasPath = atlasDic.find(path); atlasPath != atlasDic.end()) {
        // An atlas path that is itself listed would recurse without end.
        if (atlasDic.contains(atlasPath->second))
            throw std::runtime_error("BundleLoader: the atlas table lists the atlas " + atlasPath->second + " as a sprite");
        auto atlas = std::dynamic_pointer_cast<platform::SpriteAtlas>(Load(platform::AssetKind::SpriteAtlas, atlasPath->second, ""));
        if (!platform::IsAlive(atlas.get()))
            throw std::runtime_error("BundleLoader: the atlas " + atlasPath->second + " of " + std::string(path) + " cannot be loaded");
        // The sprite's name is the file name without folder and extension: in "Assets/UI/icon.png"
        // the slash is at 9 and the dot at 14, so substr(10, 4) gives "icon". A dot before the
        // last slash belongs to a folder and does not count.
        const size_t slash = path.rfind('/');
        const size_t dot = path.rfind('.');
        if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
            throw std::runtime_error("BundleLoader: the sprite path " + std::string(path) + " has no extension");
        const size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
        std::shared_ptr<platform::Sprite> sprite = atlas->GetSprite(path.substr(begin, dot - begin));
        // A listed path asked for as another kind, such as a texture, gives null even though the
        // sprite exists.
        return kind == platform::AssetKind::Sprite ? sprite : nullptr;
    }
    std::string bundleName(abName);
    if (bundleName.empty()) {
        if (auto it = abNameDic.find(path); it != abNameDic.end()) bundleName = it->second;
    }
    if (bundleName.empty()) return nullptr;
    std::shared_ptr<platform::Bundle> bundle = LoadBundle(bundleName);
    if (!bundle) return nullptr;
    if (manifest) {
        // A dependency that does not open does not stop the load of the asset itself.
        for (const std::string& dependency : manifest->GetAllDependencies(bundleName))
            if (!loadedBundleDic.contains(dependency)) LoadBundle(dependency);
    }
    return bundle->LoadAsset(path, kind);
}

std::shared_ptr<platform::Bundle> BundleLoader::LoadBundle(std::string_view abName) {
    if (auto it = loadedBundleDic.find(abName); it != loadedBundleDic.end()) return it->second;
    std::shared_ptr<platform::Bundle> bundle;
    // A name the version manifest does not list counts as not packaged and goes to the downloader.
    if (BundleVersion::IsPackagedData(abName)) {
        const std::optional<uint64_t> offset = hotupdate::BundleOffset();
        if (offset && hotupdate::IsSafeBundleName(abName)) {
            bundle = platform::Bundle::LoadFromFile(platform::DataDirs::packagedDataPath() / std::string(abName),
                                                    BundleVersion::GetBundleCRC(abName), *offset);
        }
    } else if (BundleDownloader* downloader = BundleDownloader::Instance()) {
        bundle = downloader->LoadFromCach(abName);
    } else {
        platform::Log::Warning("BundleLoader: no BundleDownloader to open " + std::string(abName));
    }
    loadedBundleDic.emplace(std::string(abName), bundle);
    return bundle;
}

}  // namespace tavimoor
