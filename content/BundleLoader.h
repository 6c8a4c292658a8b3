#pragma once
// Loads assets by project path from bundles: bundle name lookup, dependencies, each bundle opened
// once. With no bundle manifest the name tables are empty and every load answers nothing, so the
// resource manager falls back to the packaged resources.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Assets.h"

namespace tavimoor {

class BundleLoader {
public:
    static void Init();
    // abName empty: looked up from the path in the bundle name table.
    static std::shared_ptr<platform::Asset> Load(platform::AssetKind kind, std::string_view path, std::string_view abName);

    // Asset path -> bundle name, and atlas name -> atlas path.
    static inline std::map<std::string, std::string, std::less<>> ABNameDic;
    static inline std::map<std::string, std::string, std::less<>> AtlasDic;
};

}  // namespace tavimoor
