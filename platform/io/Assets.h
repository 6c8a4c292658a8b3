#pragma once
// Loaded assets. Every asset is an Object (destroyable: unloading a bundle destroys what was loaded
// from it) with a kind, a name (the file name without its last extension) and the project path it
// was loaded from.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace platform {

enum class AssetKind { Template, Text, Sprite, SpriteAtlas, Material, Audio };

std::string_view AssetKindName(AssetKind kind);
// By extension: .prefab template, .png/.jpg/.jpeg sprite, .spriteatlas atlas, .mat material,
// .wav/.ogg/.mp3 audio; anything else is a text asset.
AssetKind AssetKindFromPath(std::string_view projectPath);
// "Assets/UI/Icons/coin.png" -> "coin"; "LuaMain.lua.txt" -> "LuaMain.lua".
std::string AssetNameFromPath(std::string_view projectPath);

class Asset : public Object {
public:
    Asset(const Asset&) = delete;
    AssetKind kind() const { return kind_; }
    // The project path it was loaded from; empty for assets made in code.
    const std::string& path() const { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }

protected:
    Asset(AssetKind kind, std::string name, std::string path = {});

private:
    AssetKind kind_;
    std::string path_;
};

class TextAsset : public Asset {
public:
    explicit TextAsset(std::string bytes, std::string name = {}, std::string path = {});
    // The bytes read as UTF-8 text; the same bytes as bytes().
    const std::string& text() const { return bytes_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class Sprite : public Asset {
public:
    // rect: the sprite's area in its texture (a whole image: 0, 0, width, height). pivot: the
    // fraction of the rect at which the sprite is anchored (centre by default).
    Sprite(std::string name, Rect rect, Vector2 pivot = {0.5f, 0.5f}, std::string texturePath = {});
    // A sprite covering a whole PNG image; nullptr when the bytes are not a PNG with a header.
    static std::shared_ptr<Sprite> FromPng(std::string_view bytes, std::string name, std::string path = {});
    // The width and height in a PNG header, when the bytes start with one.
    static std::optional<std::pair<uint32_t, uint32_t>> PngSize(std::string_view bytes);

    float width() const { return rect_.width; }
    float height() const { return rect_.height; }
    const Rect& rect() const { return rect_; }
    Vector2 pivot() const { return pivot_; }
    void setPivot(Vector2 pivot) { pivot_ = pivot; }
    // Project path of the texture (an atlas's texture, or the sprite's own image).
    const std::string& texturePath() const { return texturePath_; }
    // Nine-slice borders in pixels (left, bottom, right, top): a sliced image stretches only the
    // middle; all zero for a sprite without borders.
    const Vector4& border() const { return border_; }
    void setBorder(Vector4 border) { border_ = border; }

private:
    Rect rect_;
    Vector2 pivot_;
    std::string texturePath_;
    Vector4 border_;
};

// JSON: {"tag": "UI", "texture": "Assets/Atlas/UI.png",
//        "sprites": [{"name": "coin", "rect": [x, y, w, h], "pivot": [px, py],
//                     "border": [left, bottom, right, top]}, ...]}
// ("pivot" and "border" optional; rect y counts from the texture's top row, border in pixels). Malformed documents throw std::runtime_error.
class SpriteAtlas : public Asset {
public:
    static std::shared_ptr<SpriteAtlas> FromJson(std::string_view json, std::string name, std::string path = {});

    const std::string& tag() const { return tag_; }
    const std::string& texturePath() const { return texture_; }
    // nullptr when the atlas has no sprite of that name.
    std::shared_ptr<Sprite> GetSprite(std::string_view name) const;
    size_t spriteCount() const { return sprites_.size(); }
    std::vector<std::string> spriteNames() const;

private:
    SpriteAtlas(std::string name, std::string path);
    std::string tag_;
    std::string texture_;
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites_;
};

// JSON: {"shader": "UI/Default", "properties": {"_Color": [r, g, b, a], "_Speed": 1.5,
//        "_MainTex": {"asset": "Assets/...", "offset": [0, 0], "scale": [1, 1]}}}. Malformed documents throw std::runtime_error.
class Material : public Asset {
public:
    explicit Material(std::string name = {}, std::string path = {});
    ~Material() override;
    static std::shared_ptr<Material> FromJson(std::string_view json, std::string name, std::string path = {});

    const std::string& shaderName() const { return shader_; }
    bool HasProperty(std::string_view name) const;
    float GetFloat(std::string_view name, float defaultValue = 0) const;
    void SetFloat(std::string_view name, float value);
    Color GetColor(std::string_view name, Color defaultValue = {}) const;
    void SetColor(std::string_view name, Color value);
    // A 4D vector property ([x, y, z, w]); defaultValue when absent or of another shape.
    Vector4 GetVector(std::string_view name, Vector4 defaultValue = {}) const;
    void SetVector(std::string_view name, Vector4 value);
    // The project path of a texture property ({"asset": ...}), or "".
    std::string GetTexturePath(std::string_view name) const;
    // Offset and scale of a texture property ({"asset": ..., "offset": [x, y], "scale": [x, y]});
    // (0, 0) and (1, 1) when not given. Setting one on a property that is no texture makes it one
    // without an asset.
    Vector2 GetTextureOffset(std::string_view name) const;
    void SetTextureOffset(std::string_view name, Vector2 value);
    Vector2 GetTextureScale(std::string_view name) const;
    void SetTextureScale(std::string_view name, Vector2 value);
    const nlohmann::json& properties() const;

private:
    std::string shader_;
    std::unique_ptr<nlohmann::json> properties_;
};

class AudioClip : public Asset {
public:
    AudioClip(std::string bytes, std::string name = {}, std::string path = {});
    const std::string& bytes() const { return bytes_; }
    // Seconds of sound, read from a WAV header; 0 when the format tells nothing (OGG, MP3).
    double length() const { return length_; }

private:
    std::string bytes_;
    double length_ = 0;
};

// An object template: the parsed JSON document of an object tree (see Template.h).
class TemplateAsset : public Asset {
public:
    TemplateAsset(std::shared_ptr<const nlohmann::json> document, std::string name = {}, std::string path = {});
    // Throws std::runtime_error when the text is not a JSON object.
    static std::shared_ptr<TemplateAsset> FromJson(std::string_view json, std::string name, std::string path = {});
    const nlohmann::json& document() const { return *document_; }

private:
    std::shared_ptr<const nlohmann::json> document_;
};

// An asset of the given kind made from file bytes (packaged resources, bundles). Nothing when the
// bytes cannot be that kind (a sprite that is no PNG); malformed JSON documents throw.
std::shared_ptr<Asset> MakeAsset(AssetKind kind, std::string bytes, std::string_view projectPath);

}  // namespace platform
