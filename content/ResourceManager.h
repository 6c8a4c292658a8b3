#pragma once
// The one place through which the host and the scripts load an asset by project path: from a bundle
// through the bundle loader, or from the packaged resources.
//
// It is opened once per run with the way the run's content is stored (the build's scrambling of
// texts and bundles), before anything is loaded, and stays open for the run; whatever reads stored
// content (texts, script modules, tables, bundle files) unscrambles it with the open one's encoder.
#include <memory>
#include <string_view>

#include "content/ResEncoder.h"
#include "platform/io/Assets.h"

namespace tavimoor {

class ResourceManager {
public:
    // Throws std::logic_error while another one is open, std::runtime_error for a text key that
    // starts at or above U+0400.
    explicit ResourceManager(const ResEncoder::Settings& storage);
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The open one; throws std::logic_error while none is.
    static const ResourceManager& Current();
    const ResEncoder& Encoder() const { return encoder_; }

    // The source follows the run's load type (GameMain.ResLoadType): Auto tries the bundles, then the packaged resources.
    static std::shared_ptr<platform::Asset> Load(platform::AssetKind kind, std::string_view path);

    static std::shared_ptr<platform::TemplateAsset> LoadTemplate(std::string_view path);
    // On the platforms that read scrambled content, a new text asset with the unscrambled text of
    // a scrambled text (ResEncoder::IsScrambledText), any other asset as stored; there a missing
    // asset is an error.
    static std::shared_ptr<platform::TextAsset> LoadText(std::string_view path);
    static std::shared_ptr<platform::Sprite> LoadSprite(std::string_view path);
    static std::shared_ptr<platform::SpriteAtlas> LoadAtlas(std::string_view path);
    static std::shared_ptr<platform::Material> LoadMaterial(std::string_view path);
    static std::shared_ptr<platform::AudioClip> LoadAudio(std::string_view path);

private:
    static std::shared_ptr<platform::Asset> LoadFromBundle(platform::AssetKind kind, std::string_view path);
    static std::shared_ptr<platform::Asset> LoadFromResource(platform::AssetKind kind, std::string_view path);

    const ResEncoder encoder_;

    static inline ResourceManager* current_ = nullptr;
};

}  // namespace tavimoor
