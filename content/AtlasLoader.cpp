/*
 * Serves atlas requests between OnEnable and OnDisable, turning a tag into a path and handing the
 * loaded atlas to the callback.
 */
#include "content/AtlasLoader.h"

#include <stdexcept>

#include "base/RunSettings.h"
#include "content/BundleLoader.h"
#include "content/ResourceManager.h"
#include "platform/io/Device.h"

namespace tavimoor {

void AtlasLoader::OnEnable() {
    // The handler captures this, so it must be unregistered by its token before the component goes
    // away.
    token_ = platform::AtlasRequest::Register(
        [this](const std::string& tag, platform::AtlasRequest::Callback callback) { RequestAtlas(tag, callback); });
}

void AtlasLoader::OnDisable() {
    platform::AtlasRequest::Unregister(token_);
    token_ = 0;
}

void AtlasLoader::RequestAtlas(const std::string& tag, const platform::AtlasRequest::Callback& callback) {
    std::string path;
    // Packed content is looked up as on a device, so there too an unlisted tag throws before the
    // callback runs.
    if (platform::IsDevicePlatform(platform::Device::platformKind()) || RunSettings::ContentPacked()) {
        const auto it = BundleLoader::AtlasDic().find(tag + ".spriteatlas");
        if (it == BundleLoader::AtlasDic().end())
            throw std::runtime_error("AtlasLoader: the atlas table has no atlas with the tag " + tag);
        path = it->second;
    }
    // An asset of another type becomes null here, and the callback still runs.
    auto atlas = std::dynamic_pointer_cast<platform::SpriteAtlas>(ResourceManager::Load(platform::AssetKind::SpriteAtlas, path));
    callback(std::move(atlas));
}

}  // namespace tavimoor
