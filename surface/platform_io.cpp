// Assets and storage: the settings store, assets (text assets, sprites, atlases, audio clips,
// materials), textures, and what downloads hand back: a running web request and an open bundle.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/io/Assets.h"
#include "platform/io/Bundle.h"
#include "platform/io/SettingsStore.h"
#include "platform/io/Texture2D.h"
#include "platform/io/WebRequest.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

// Publishes storage and asset types. Most of them are read-only to scripts; what can be changed is
// the settings store, a texture's pixels and a material's floats and colours.
void RegisterPlatformIo(bind::Module& host) {
    // This named local lives until the function returns, so its scope spans every registration
    // below. It has to stay first and keep a name: an unnamed temporary would be destroyed at the
    // end of this statement.
    const bind::FiniteNumbers finite(host);
    using namespace platform;

    // The setters and deleters here do not call Save; it is a separate call for scripts to make.
    // An omitted default for GetInt becomes 0.
    host.Class<SettingsStore>("SettingsStore")
        .StaticFunction("HasKey", [](const std::string& k) { return SettingsStore::HasKey(k); })
        .StaticFunction("GetInt", [](const std::string& k, std::optional<int32_t> def) { return SettingsStore::GetInt(k, def.value_or(0)); })
        .StaticFunction("SetInt", [](const std::string& k, int32_t v) { SettingsStore::SetInt(k, v); })
        .StaticFunction("GetString", [](const std::string& k, std::optional<std::string> def) {
            // An omitted default is passed on as an empty string, not as nil, so a script that
            // must tell a missing key from an empty value asks HasKey.
            return SettingsStore::GetString(k, def.value_or(std::string()));
        })
        .StaticFunction("SetString", [](const std::string& k, const std::string& v) { SettingsStore::SetString(k, v); })
        .StaticFunction("DeleteKey", [](const std::string& k) { SettingsStore::DeleteKey(k); })
        .StaticFunction("DeleteAll", [] { SettingsStore::DeleteAll(); })
        .StaticFunction("Save", [] { SettingsStore::Save(); });

    host.Class<Asset>("Asset").Base<Object>();
    host.Class<TextAsset>("TextAsset")
        .Base<Asset>()
        .Property("text", [](const TextAsset& t) { return t.text(); })
        .Property("bytes", [](const TextAsset& t) { return t.bytes(); });
    host.Class<Sprite>("Sprite")
        .Base<Asset>()
        .Property("rect", &Sprite::rect)
        .Property("pivot", &Sprite::pivot)
        .Property("width", &Sprite::width)
        .Property("height", &Sprite::height)
        .Property("texturePath", &Sprite::texturePath);
    // The count is narrowed to int32_t so that scripts receive it as an ordinary integer.
    host.Class<SpriteAtlas>("SpriteAtlas")
        .Base<Asset>()
        .Property("tag", &SpriteAtlas::tag)
        .Property("spriteCount", [](const SpriteAtlas& a) { return static_cast<int32_t>(a.spriteCount()); })
        .Function("GetSprite", [](const SpriteAtlas& a, const std::string& name) { return a.GetSprite(name); });
    // Derives from Object directly, not from Asset, so a texture is not accepted where an Asset is
    // required. A script makes one from two integers or from PNG bytes.
    host.Class<Texture2D>("Texture2D")
        .Base<Object>()
        .Constructor<int32_t, int32_t>()
        .StaticFunction("FromPng", [](const std::vector<uint8_t>& bytes) {
            // The view points into the caller's vector without copying it, so it is valid only as
            // long as that vector, which outlives this call. The cast is needed because the vector
            // holds uint8_t and the view wants char.
            return Texture2D::FromPng(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        })
        .Property("width", &Texture2D::width)
        .Property("height", &Texture2D::height)
        .Function("GetPixel", &Texture2D::GetPixel)
        .Function("SetPixel", &Texture2D::SetPixel)
        .Function("GetPixels", &Texture2D::GetPixels)
        .Function("EncodeToPNG", [](const Texture2D& t) {
            // Kept in a local because the begin and end used below must come from the same string.
            const std::string png = t.EncodeToPNG();
            // Copies the characters into unsigned bytes, the type FromPng takes, so the result can
            // be passed straight back to it. A char of -1 becomes 255.
            return std::vector<uint8_t>(png.begin(), png.end());
        });
    // What ResourceManager.LoadTemplate answers; Object.Instantiate makes objects of it.
    host.Class<TemplateAsset>("TemplateAsset").Base<Asset>();
    host.Class<AudioClip>("AudioClip").Base<Asset>().Property("length", &AudioClip::length);
    // The name-taking members go through lambdas that fix the parameter as a std::string. Texture
    // paths can be read but have no setter here.
    host.Class<Material>("Material")
        .Base<Asset>()
        .Property("shaderName", &Material::shaderName)
        .Function("HasProperty", [](const Material& m, const std::string& n) { return m.HasProperty(n); })
        .Function("GetFloat", [](const Material& m, const std::string& n) { return m.GetFloat(n); })
        .Function("SetFloat", [](Material& m, const std::string& n, float v) { m.SetFloat(n, v); })
        .Function("GetColor", [](const Material& m, const std::string& n) { return m.GetColor(n); })
        .Function("SetColor", [](Material& m, const std::string& n, const Color& c) { m.SetColor(n, c); })
        .Function("GetTexturePath", [](const Material& m, const std::string& n) { return m.GetTexturePath(n); });

    // Scripts cannot construct a request; they are handed one that is already running and poll
    // isDone. Abort is the only member that acts on it.
    host.Class<platform::WebRequest>("WebRequest")
        .Property("isDone", &platform::WebRequest::isDone)
        .Property("error", [](const platform::WebRequest& r) { return r.error(); })
        .Property("responseCode", &platform::WebRequest::responseCode)
        .Property("bytes", [](const platform::WebRequest& r) { return r.bytes(); })
        .Function("Abort", &platform::WebRequest::Abort);
    // Scripts know this type as AssetBundle although the C++ class is Bundle, so an error or a
    // search by one name will not find the other.
    host.Class<platform::Bundle>("AssetBundle")
        .Base<platform::Object>()
        .Function("Contains", [](const platform::Bundle& b, const std::string& name) { return b.Contains(name); })
        .Function("GetAllAssetNames", &platform::Bundle::GetAllAssetNames)
        .Function("Unload", &platform::Bundle::Unload);
}

}  // namespace tavimoor::surface
