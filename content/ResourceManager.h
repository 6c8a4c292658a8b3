#pragma once
// The one place through which the host and the scripts load an asset by project path: from a bundle
// through the bundle loader, or from the packaged resources. Keeps no state of its own.
#include <memory>
#include <string_view>

#include "platform/io/Assets.h"

namespace tavimoor {

class ResourceManager {
public:
    // The source follows the run's load type (GameMain.ResLoadType): Auto tries the bundles, then the packaged resources.
    static std::shared_ptr<platform::Asset> Load(platform::AssetKind kind, std::string_view path);

    static std::shared_ptr<platform::TemplateAsset> LoadTemplate(std::string_view path);
    // On the platforms that read scrambled content, a new text asset with the unscrambled text;
    // there a missing asset is an error (there is no text to unscramble).
    static std::shared_ptr<platform::TextAsset> LoadText(std::string_view path);
    static std::shared_ptr<platform::Sprite> LoadSprite(std::string_view path);
    static std::shared_ptr<platform::SpriteAtlas> LoadAtlas(std::string_view path);
    static std::shared_ptr<platform::Material> LoadMaterial(std::string_view path);
    static std::shared_ptr<platform::AudioClip> LoadAudio(std::string_view path);

private:
    static std::shared_ptr<platform::Asset> LoadFromBundle(platform::AssetKind kind, std::string_view path);
    static std::shared_ptr<platform::Asset> LoadFromResource(platform::AssetKind kind, std::string_view path);
};

}  // namespace tavimoor
