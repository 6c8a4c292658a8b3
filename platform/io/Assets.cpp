/*
 * Builds asset objects from file bytes: MakeAsset hands them to the maker for a kind, while
 * AssetKindFromPath and AssetNameFromPath derive kind and name from a project path. JSON documents
 * go through parseDocument, and syntax and shape errors alike surface as std::runtime_error
 * labelled with the asset's path or name. Of PNG and WAV input only the headers are interpreted,
 * for a sprite's size and a clip's length. A Material keeps its properties as a JSON object that
 * its getters and setters work on directly, the value getters falling back to a default when a
 * property is missing or misshapen.
 */
#include "platform/io/Assets.h"

#include <cctype>
#include <cstring>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/JsonDepth.h"

namespace platform {

using nlohmann::json;

namespace {

std::string lowerExtension(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory, so "pack.v2/readme" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string ext(path.substr(dot));
    // tolower is undefined for negative values other than EOF, which a plain char can hold for
    // non-ASCII bytes, hence the cast to unsigned char.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

json parseDocument(std::string_view text, const std::string& what) {
    // Runs ahead of the parser and outside the try, so whatever it throws reaches the caller
    // unchanged.
    CheckJsonDepth(text, what);
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        // json::exception does not derive from std::runtime_error, so it is rethrown as one, with
        // the label in front, for callers that catch that type.
        throw std::runtime_error(what + ": malformed JSON: " + e.what());
    }
}

float number(const json& v, const std::string& what) {
    if (!v.is_number()) throw std::runtime_error(what + ": expected a number");
    return v.get<float>();
}

Vector2 vector2(const json& v, const std::string& what) {
    if (!v.is_array() || v.size() != 2) throw std::runtime_error(what + ": expected [x, y]");
    return {number(v[0], what), number(v[1], what)};
}

uint32_t bigEndian32(const unsigned char* p) {
    // Each byte is widened before the shift: left as an int, a first byte of 0x80 or more would be
    // shifted into the sign bit. Bytes 00 00 01 00 give 256.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t littleEndian32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Duration of a RIFF/WAVE file from its fmt and data chunks; 0 when they cannot be found.
double wavLength(std::string_view b) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    if (b.size() < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return 0;
    uint32_t byteRate = 0;
    size_t pos = 12;
    // Walks the chunks after the 12-byte RIFF header; each has a 4-byte id and a 4-byte
    // little-endian size ahead of its payload.
    while (pos + 8 <= b.size()) {
        const uint32_t size = littleEndian32(p + pos + 4);
        // The byte rate sits 8 bytes into the payload, so both the declared size and the bytes
        // really present must cover 12.
        if (std::memcmp(p + pos, "fmt ", 4) == 0 && size >= 12 && pos + 8 + 12 <= b.size())
            byteRate = littleEndian32(p + pos + 8 + 8);
        if (std::memcmp(p + pos, "data", 4) == 0) {
            const size_t available = b.size() - pos - 8;
            // A data size larger than the rest of the file is cut to what is there, so a truncated
            // file reports only the sound it holds. With 352800 bytes at 176400 bytes per second
            // the result is 2.0.
            const double bytes = std::min<double>(size, static_cast<double>(available));
            // Ends the walk at the first data chunk; if no fmt chunk came before it, the rate is
            // still 0 and so is the length.
            return byteRate > 0 ? bytes / byteRate : 0;
        }
        // Chunks are padded to an even length and the pad byte is not counted in size: a size of 5
        // advances 8 + 5 + 1 = 14 bytes.
        pos += 8 + static_cast<size_t>(size) + (size & 1);
    }
    return 0;
}

}  // namespace

std::string_view AssetKindName(AssetKind kind) {
    switch (kind) {
        case AssetKind::Template: return "Template";
        case AssetKind::Text: return "Text";
        case AssetKind::Sprite: return "Sprite";
        case AssetKind::SpriteAtlas: return "SpriteAtlas";
        case AssetKind::Material: return "Material";
        case AssetKind::Audio: return "Audio";
    }
    // Reached only by a value outside the enumerators.
    return "Text";
}

AssetKind AssetKindFromPath(std::string_view projectPath) {
    // Only the last extension counts and case does not: "Main.lua.txt" is judged by ".txt", and
    // "ICON.PNG" is a sprite.
    const std::string ext = lowerExtension(projectPath);
    if (ext == ".prefab") return AssetKind::Template;
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") return AssetKind::Sprite;
    if (ext == ".spriteatlas") return AssetKind::SpriteAtlas;
    if (ext == ".mat") return AssetKind::Material;
    if (ext == ".wav" || ext == ".ogg" || ext == ".mp3") return AssetKind::Audio;
    return AssetKind::Text;
}

std::string AssetNameFromPath(std::string_view projectPath) {
    const size_t slash = projectPath.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? projectPath : projectPath.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    // A leading dot is part of the name, so ".hidden" stays whole instead of becoming empty.
    if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
    return std::string(file);
}

Asset::Asset(AssetKind kind, std::string name, std::string path)
    : Object(std::move(name)), kind_(kind), path_(std::move(path)) {}

TextAsset::TextAsset(std::string bytes, std::string name, std::string path)
    : Asset(AssetKind::Text, std::move(name), std::move(path)), bytes_(std::move(bytes)) {}

// ---- Sprite -------------------------------------------------------------------------------------

Sprite::Sprite(std::string name, Rect rect, Vector2 pivot, std::string texturePath)
    : Asset(AssetKind::Sprite, std::move(name)), rect_(rect), pivot_(pivot), texturePath_(std::move(texturePath)) {}

// Looks at the first 24 bytes only; nothing after the height is checked, so a result does not mean
// the image decodes.
std::optional<std::pair<uint32_t, uint32_t>> Sprite::PngSize(std::string_view bytes) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Signature, then the IHDR chunk: length (4), "IHDR", width (4), height (4).
    if (bytes.size() < 24) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (std::memcmp(p, kSignature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0) return std::nullopt;
    return std::make_pair(bigEndian32(p + 16), bigEndian32(p + 20));
}

// The sprite is its own texture, so the path serves twice: copied as the texture path first, then
// moved into the asset's path. The pixel bytes are not kept.
std::shared_ptr<Sprite> Sprite::FromPng(std::string_view bytes, std::string name, std::string path) {
    auto size = PngSize(bytes);
    if (!size) return nullptr;
    auto sprite = std::make_shared<Sprite>(std::move(name),
                                           Rect{0, 0, static_cast<float>(size->first), static_cast<float>(size->second)},
                                           Vector2{0.5f, 0.5f}, path);
    sprite->setPath(std::move(path));
    return sprite;
}

// ---- SpriteAtlas --------------------------------------------------------------------------------

SpriteAtlas::SpriteAtlas(std::string name, std::string path) : Asset(AssetKind::SpriteAtlas, std::move(name), std::move(path)) {}

std::shared_ptr<SpriteAtlas> SpriteAtlas::FromJson(std::string_view text, std::string name, std::string path) {
    // Built before name and path are moved into the atlas below, since the later error messages
    // still need it.
    const std::string what = "sprite atlas " + (path.empty() ? name : path);
    const json doc = parseDocument(text, what);
    if (!doc.is_object()) throw std::runtime_error(what + ": expected a JSON object");
    // The constructor is private, out of std::make_shared's reach, so the object is made with new.
    // A throw further down releases the half-filled atlas, and no caller sees it.
    std::shared_ptr<SpriteAtlas> atlas(new SpriteAtlas(std::move(name), std::move(path)));
    // A tag or texture of the wrong type is ignored and stays empty, whereas a malformed "sprites"
    // list throws.
    if (auto it = doc.find("tag"); it != doc.end() && it->is_string()) atlas->tag_ = it->get<std::string>();
    if (auto it = doc.find("texture"); it != doc.end() && it->is_string()) atlas->texture_ = it->get<std::string>();
    if (auto it = doc.find("sprites"); it != doc.end()) {
        if (!it->is_array()) throw std::runtime_error(what + ": \"sprites\" must be a list");
        for (const json& s : *it) {
            if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
                throw std::runtime_error(what + ": every sprite needs a \"name\"");
            const std::string spriteName = s["name"].get<std::string>();
            // A missing rect becomes an empty array and fails the size check below. value()
            // returns a temporary, which this const reference keeps alive.
            const json& r = s.value("rect", json::array());
            if (!r.is_array() || r.size() != 4) throw std::runtime_error(what + ": sprite " + spriteName + ": \"rect\" must be [x, y, w, h]");
            const Rect rect{number(r[0], what), number(r[1], what), number(r[2], what), number(r[3], what)};
            const Vector2 pivot = s.contains("pivot") ? vector2(s["pivot"], what) : Vector2{0.5f, 0.5f};
            // Takes the atlas's texture path, which is why "texture" is read before the sprites.
            // The sprite's own path() stays empty.
            auto sprite = std::make_shared<Sprite>(spriteName, rect, pivot, atlas->texture_);
            if (s.contains("border")) {
                const json& b = s["border"];
                if (!b.is_array() || b.size() != 4)
                    throw std::runtime_error(what + ": sprite " + spriteName + ": \"border\" must be [left, bottom, right, top]");
                const Vector4 border{number(b[0], what), number(b[1], what), number(b[2], what), number(b[3], what)};
                // Left and right share the width, bottom and top the height. Borders may meet but
                // not overlap: in a rect 32 wide, 16 + 16 passes and 20 + 16 throws.
                if (border.x < 0 || border.y < 0 || border.z < 0 || border.w < 0 || border.x + border.z > rect.width ||
                    border.y + border.w > rect.height)
                    throw std::runtime_error(what + ": sprite " + spriteName + ": \"border\" must fit inside the rect");
                sprite->setBorder(border);
            }
            // A repeated name replaces the earlier sprite, so spriteCount() can be lower than the
            // length of the list.
            atlas->sprites_[spriteName] = std::move(sprite);
        }
    }
    return atlas;
}

// The map's std::less<> comparator lets a string_view be looked up without building a std::string.
// The caller shares ownership, so the sprite object can outlast the atlas.
std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : it->second;
}

// Names come out in the map's sorted order, not the document's.
std::vector<std::string> SpriteAtlas::spriteNames() const {
    std::vector<std::string> names;
    for (const auto& [n, s] : sprites_) names.push_back(n);
    return names;
}

// ---- Material -----------------------------------------------------------------------------------

Material::Material(std::string name, std::string path)
    : Asset(AssetKind::Material, std::move(name), std::move(path)), properties_(std::make_unique<json>(json::object())) {}

// Defined here because the header only forward-declares json, and destroying the unique_ptr needs
// the complete type.
Material::~Material() = default;

std::shared_ptr<Material> Material::FromJson(std::string_view text, std::string name, std::string path) {
    const std::string what = "material " + (path.empty() ? name : path);
    // Not const, so that the properties can be moved out of it instead of copied.
    json doc = parseDocument(text, what);
    if (!doc.is_object()) throw std::runtime_error(what + ": expected a JSON object");
    auto m = std::make_shared<Material>(std::move(name), std::move(path));
    if (auto it = doc.find("shader"); it != doc.end() && it->is_string()) m->shader_ = it->get<std::string>();
    // Without "properties" the empty object from the constructor stays. Refusing other types keeps
    // properties_ an object, which the keyed writes in the setters depend on.
    if (auto it = doc.find("properties"); it != doc.end()) {
        if (!it->is_object()) throw std::runtime_error(what + ": \"properties\" must be an object");
        *m->properties_ = std::move(*it);
    }
    return m;
}

bool Material::HasProperty(std::string_view name) const { return properties_->contains(name); }

float Material::GetFloat(std::string_view name, float defaultValue) const {
    auto it = properties_->find(name);
    return it != properties_->end() && it->is_number() ? it->get<float>() : defaultValue;
}

// Replaces whatever the property held, a colour or a texture entry included.
void Material::SetFloat(std::string_view name, float value) { (*properties_)[std::string(name)] = value; }

Color Material::GetColor(std::string_view name, Color defaultValue) const {
    auto it = properties_->find(name);
    // Three components are accepted as an opaque colour: [1, 0, 0] reads as (1, 0, 0, 1).
    if (it == properties_->end() || !it->is_array() || (it->size() != 3 && it->size() != 4)) return defaultValue;
    for (const auto& x : *it)
        if (!x.is_number()) return defaultValue;
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), it->size() == 4 ? (*it)[3].get<float>() : 1.0f};
}

// Four floats in braces become a JSON array. Alpha is written each time, so GetVector can read the
// property too.
void Material::SetColor(std::string_view name, Color c) { (*properties_)[std::string(name)] = {c.r, c.g, c.b, c.a}; }

Vector4 Material::GetVector(std::string_view name, Vector4 defaultValue) const {
    auto it = properties_->find(name);
    // Exactly four components are needed, so a three-component colour gives the default here
    // although GetColor reads it.
    if (it == properties_->end() || !it->is_array() || it->size() != 4) return defaultValue;
    for (const auto& x : *it)
        if (!x.is_number()) return defaultValue;
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
}

void Material::SetVector(std::string_view name, Vector4 v) { (*properties_)[std::string(name)] = {v.x, v.y, v.z, v.w}; }

namespace {

// Follows name, then key, to a pair of numbers; a missing or misshapen step gives def, so a stray
// value in the document does not throw.
Vector2 textureVector(const nlohmann::json& props, std::string_view name, const char* key, Vector2 def) {
    auto it = props.find(name);
    if (it == props.end() || !it->is_object()) return def;
    auto v = it->find(key);
    if (v == it->end() || !v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number()) return def;
    return {(*v)[0].get<float>(), (*v)[1].get<float>()};
}

void setTextureVector(nlohmann::json& props, std::string_view name, const char* key, Vector2 value) {
    // operator[] adds a null entry when the name is absent, and the next line turns that or any
    // other non-object into an empty object. An existing object keeps its other keys, so changing
    // the offset leaves "asset" and "scale" alone.
    nlohmann::json& p = props[std::string(name)];
    if (!p.is_object()) p = nlohmann::json::object();
    p[key] = {value.x, value.y};
}

}  // namespace

Vector2 Material::GetTextureOffset(std::string_view name) const { return textureVector(*properties_, name, "offset", {0, 0}); }
void Material::SetTextureOffset(std::string_view name, Vector2 v) { setTextureVector(*properties_, name, "offset", v); }
Vector2 Material::GetTextureScale(std::string_view name) const { return textureVector(*properties_, name, "scale", {1, 1}); }
void Material::SetTextureScale(std::string_view name, Vector2 v) { setTextureVector(*properties_, name, "scale", v); }

// A property that only SetTextureOffset or SetTextureScale created has no "asset" and gives an
// empty string, the same as an absent one.
std::string Material::GetTexturePath(std::string_view name) const {
    auto it = properties_->find(name);
    if (it == properties_->end() || !it->is_object()) return {};
    auto a = it->find("asset");
    return a != it->end() && a->is_string() ? a->get<std::string>() : std::string();
}

const json& Material::properties() const { return *properties_; }

// ---- AudioClip, TemplateAsset -------------------------------------------------------------------

AudioClip::AudioClip(std::string bytes, std::string name, std::string path)
    : Asset(AssetKind::Audio, std::move(name), std::move(path)), bytes_(std::move(bytes)), length_(wavLength(bytes_)) {}

TemplateAsset::TemplateAsset(std::shared_ptr<const json> document, std::string name, std::string path)
    : Asset(AssetKind::Template, std::move(name), std::move(path)), document_(std::move(document)) {
    // Tests the member, as the parameter has been moved from. document() dereferences the pointer
    // unchecked and relies on this.
    if (!document_) throw std::invalid_argument("TemplateAsset: null document");
}

std::shared_ptr<TemplateAsset> TemplateAsset::FromJson(std::string_view text, std::string name, std::string path) {
    const std::string what = "template " + (path.empty() ? name : path);
    // Made as a mutable json and handed on as a pointer to const, so holders of the asset can
    // share the tree but not alter it through the asset.
    auto doc = std::make_shared<json>(parseDocument(text, what));
    if (!doc->is_object()) throw std::runtime_error(what + ": expected a JSON object");
    return std::make_shared<TemplateAsset>(std::move(doc), std::move(name), std::move(path));
}

// Text and audio take the bytes over; the other makers only read them, and the buffer goes when
// this returns. A null result means unusable sprite bytes or a kind outside the enumerators, while
// bad JSON throws.
std::shared_ptr<Asset> MakeAsset(AssetKind kind, std::string bytes, std::string_view projectPath) {
    std::string name = AssetNameFromPath(projectPath);
    std::string path(projectPath);
    switch (kind) {
        case AssetKind::Text: return std::make_shared<TextAsset>(std::move(bytes), std::move(name), std::move(path));
        case AssetKind::Sprite: return Sprite::FromPng(bytes, std::move(name), std::move(path));
        case AssetKind::SpriteAtlas: return SpriteAtlas::FromJson(bytes, std::move(name), std::move(path));
        case AssetKind::Material: return Material::FromJson(bytes, std::move(name), std::move(path));
        // The constructor measures the length from its own bytes_, which is declared ahead of
        // length_ and therefore filled first; swapping the two members would break that.
        case AssetKind::Audio: return std::make_shared<AudioClip>(std::move(bytes), std::move(name), std::move(path));
        case AssetKind::Template: return TemplateAsset::FromJson(bytes, std::move(name), std::move(path));
    }
    return nullptr;
}

}  // namespace platform
