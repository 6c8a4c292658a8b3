#include "content/BundleLoader.h"

namespace tavimoor {

void BundleLoader::Init() {
    ABNameDic.clear();
    AtlasDic.clear();
}

std::shared_ptr<platform::Asset> BundleLoader::Load(platform::AssetKind, std::string_view path, std::string_view abName) {
    if (abName.empty()) {
        auto it = ABNameDic.find(path);
        if (it == ABNameDic.end()) return nullptr;
    }
    // Bundles are not opened yet: nothing is listed in the name table until a bundle manifest exists.
    return nullptr;
}

}  // namespace tavimoor
