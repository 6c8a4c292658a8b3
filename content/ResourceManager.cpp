/*
 * Typed loads run through Load, which picks the source from the run settings, and then cast the
 * result to the asked type. Both sources pass through alive, so a caller gets a live asset or
 * null. Loading itself needs no open instance; just the unscrambling step in LoadText does,
 * because it takes the key from the encoder of the instance registered in current_.
 */
#include "content/ResourceManager.h"

#include <stdexcept>

#include "base/RunSettings.h"
#include "content/BundleLoader.h"
#include "content/ResEncoder.h"
#include "platform/io/Resources.h"

namespace tavimoor {

namespace {

// A destroyed asset counts as no asset.
std::shared_ptr<platform::Asset> alive(std::shared_ptr<platform::Asset> asset) {
    return platform::IsAlive(asset.get()) ? std::move(asset) : nullptr;
}

template <class T>
std::shared_ptr<T> loadAs(platform::AssetKind kind, std::string_view path) {
    // An asset of another type casts to null, so callers cannot tell it from a missing one.
    return std::dynamic_pointer_cast<T>(ResourceManager::Load(kind, path));
}

}  // namespace

ResourceManager::ResourceManager(const ResEncoder::Settings& storage) : encoder_(storage) {
    // A throw here leaves current_ pointing at the instance already open, since the destructor
    // does not run for an object whose constructor threw.
    if (current_ != nullptr) throw std::logic_error("ResourceManager: the content of this run is open already");
    current_ = this;
}

ResourceManager::~ResourceManager() {
    if (current_ == this) current_ = nullptr;
}

const ResourceManager& ResourceManager::Current() {
    if (current_ == nullptr) throw std::logic_error("ResourceManager: no content is open, so stored content cannot be read");
    return *current_;
}

std::shared_ptr<platform::Asset> ResourceManager::LoadFromBundle(platform::AssetKind kind, std::string_view path) {
    return alive(BundleLoader::Load(kind, path, ""));
}

std::shared_ptr<platform::Asset> ResourceManager::LoadFromResource(platform::AssetKind kind, std::string_view path) {
    return alive(platform::Resources::Load(kind, path));
}

std::shared_ptr<platform::Asset> ResourceManager::Load(platform::AssetKind kind, std::string_view path) {
    switch (RunSettings::ResLoadType()) {
        case RunSettings::eResLoadType::Auto:
            // Only a null or destroyed result falls through to the packaged resources; an
            // exception from the bundle loader passes straight to the caller.
            if (auto asset = LoadFromBundle(kind, path)) return asset;
            return LoadFromResource(kind, path);
        case RunSettings::eResLoadType::Bundle: return LoadFromBundle(kind, path);
        case RunSettings::eResLoadType::Resource: return LoadFromResource(kind, path);
    }
    return nullptr;
}

std::shared_ptr<platform::TemplateAsset> ResourceManager::LoadTemplate(std::string_view path) {
    return loadAs<platform::TemplateAsset>(platform::AssetKind::Template, path);
}

std::shared_ptr<platform::TextAsset> ResourceManager::LoadText(std::string_view path) {
    auto asset = loadAs<platform::TextAsset>(platform::AssetKind::Text, path);
    // Without scrambled content a missing text comes back as null, so callers must check for it.
    if (!RunSettings::ReadsScrambledContent()) return asset;
    if (asset == nullptr)
        throw std::runtime_error("ResourceManager.LoadText: no text asset at " + std::string(path));
    // A binary text asset (.bytes, say) was stored as it is.
    if (!ResEncoder::IsScrambledText(path)) return asset;
    // The text goes into a new asset and the loaded one keeps its scrambled text, so a repeated
    // load is not decoded twice. With key code 5, a stored "D" (0x44) reads as "A" (0x41).
    return std::make_shared<platform::TextAsset>(Current().Encoder().DecodeTxt(asset->text()), asset->name(), asset->path());
}

std::shared_ptr<platform::Sprite> ResourceManager::LoadSprite(std::string_view path) {
    return loadAs<platform::Sprite>(platform::AssetKind::Sprite, path);
}

std::shared_ptr<platform::SpriteAtlas> ResourceManager::LoadAtlas(std::string_view path) {
    return loadAs<platform::SpriteAtlas>(platform::AssetKind::SpriteAtlas, path);
}

std::shared_ptr<platform::Material> ResourceManager::LoadMaterial(std::string_view path) {
    return loadAs<platform::Material>(platform::AssetKind::Material, path);
}

std::shared_ptr<platform::AudioClip> ResourceManager::LoadAudio(std::string_view path) {
    return loadAs<platform::AudioClip>(platform::AssetKind::Audio, path);
}

}  // namespace tavimoor
