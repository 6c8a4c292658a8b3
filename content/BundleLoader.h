#pragma once
// Loads assets by project path from bundles: bundle name lookup, sprites packed in atlases,
// dependencies from the bundle manifest, and every bundle opened at most once per Init, from the
// packaged data directory or the download directory as the version manifest says. With no version
// manifest the name tables stay empty and every load answers nothing, so the resource manager
// falls back to the packaged resources.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/NameTable.h"
#include "platform/io/Assets.h"
#include "platform/io/Bundle.h"

namespace tavimoor {

class BundleLoader {
public:
    // Closes every open bundle (destroying what was loaded from them) and reads the tables and the
    // bundle manifest again. A malformed name table throws.
    static void Init();
    // abName "": looked up from the path in the bundle name table. A sprite path listed in the
    // atlas table comes from its atlas; an atlas that cannot be loaded throws.
    static std::shared_ptr<platform::Asset> Load(platform::AssetKind kind, std::string_view path, std::string_view abName);
    // Opens once and remembers the result, a failure included, until the next Init.
    static std::shared_ptr<platform::Bundle> LoadBundle(std::string_view abName);
    static const NameTable& AtlasDic() { return atlasDic; }
    // The bundles that the last Init read its tables and the bundle manifest from, that the version
    // manifest lists, and that did not open (missing, damaged, not of this content): without them
    // nothing of the content's bundles can be found.
    static const std::vector<std::string>& UnopenedAtInit() { return unopenedAtInit_; }

    static NameTable GetABNameInfo();
    static NameTable GetAtlasInfo();

    static inline std::shared_ptr<platform::BundleManifest> manifest;
    static inline NameTable abNameDic;
    static inline NameTable atlasDic;
    static inline std::map<std::string, std::shared_ptr<platform::Bundle>, std::less<>> loadedBundleDic;

    static constexpr const char* kNameTableBundle = "abnameinfo.ab";
    static constexpr const char* kNameTableAsset = "Assets/ABNameInfo.txt";
    static constexpr const char* kAtlasTableBundle = "spriteatlasinfo.ab";
    static constexpr const char* kAtlasTableAsset = "Assets/SpriteAtlasInfo.txt";

private:
    static NameTable readTable(const char* asset, const char* bundle);

    static inline std::vector<std::string> unopenedAtInit_;
};

}  // namespace tavimoor
