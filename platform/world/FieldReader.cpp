#include "platform/world/FieldReader.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/core/Log.h"

namespace platform {

using nlohmann::json;

FieldReader::FieldReader(std::string_view kind, const json& fields, const TemplateContext& context)
    : kind_(kind), fields_(fields), context_(context) {}

FieldReader::~FieldReader() {
    if (std::uncaught_exceptions() > 0) return;  // the error said enough
    for (auto it = fields_.begin(); it != fields_.end(); ++it)
        if (std::find(read_.begin(), read_.end(), it.key()) == read_.end())
            Log::Warning(kind_ + ": unknown template field \"" + it.key() + "\" is ignored");
}

void FieldReader::fail(const char* key, const char* expected) const {
    auto it = fields_.find(key);
    throw std::runtime_error(kind_ + ": template field \"" + key + "\" must be " + expected + ", got " +
                             (it != fields_.end() ? it->dump() : std::string("nothing")));
}

const json* FieldReader::find(const char* key) {
    auto it = fields_.find(key);
    if (it == fields_.end()) return nullptr;
    if (std::find(read_.begin(), read_.end(), key) == read_.end()) read_.emplace_back(key);
    return &*it;
}

namespace {

bool readNumbers(const json& v, size_t n, float* out) {
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}

}  // namespace

bool FieldReader::number(const char* key, float& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    if (!v->is_number()) fail(key, "a number");
    out = v->get<float>();
    return true;
}

bool FieldReader::integer(const char* key, int& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    if (!v->is_number_integer()) fail(key, "an integer");
    out = v->get<int>();
    return true;
}

bool FieldReader::boolean(const char* key, bool& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    if (!v->is_boolean()) fail(key, "true or false");
    out = v->get<bool>();
    return true;
}

bool FieldReader::text(const char* key, std::string& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    if (!v->is_string()) fail(key, "a text");
    out = v->get<std::string>();
    return true;
}

bool FieldReader::vector2(const char* key, Vector2& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    float f[2];
    if (!readNumbers(*v, 2, f)) fail(key, "[x, y]");
    out = {f[0], f[1]};
    return true;
}

bool FieldReader::vector4(const char* key, Vector4& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    float f[4];
    if (!readNumbers(*v, 4, f)) fail(key, "[x, y, z, w]");
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

bool FieldReader::color(const char* key, Color& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    float f[4] = {0, 0, 0, 1};
    if (!readNumbers(*v, 4, f) && !readNumbers(*v, 3, f)) fail(key, "[r, g, b] or [r, g, b, a]");
    out = {f[0], f[1], f[2], v->size() == 4 ? f[3] : 1.0f};
    return true;
}

bool FieldReader::rect(const char* key, Rect& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    float f[4];
    if (!readNumbers(*v, 4, f)) fail(key, "[x, y, width, height]");
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

bool FieldReader::numbers(const char* key, float* out, size_t n, const char* expected) {
    const json* v = find(key);
    if (v == nullptr) return false;
    if (!readNumbers(*v, n, out)) fail(key, expected);
    return true;
}

bool FieldReader::enumeration(const char* key, int& out, std::initializer_list<const char*> names) {
    const json* v = find(key);
    if (v == nullptr) return false;
    const int count = static_cast<int>(names.size());
    if (v->is_number_integer()) {
        const int n = v->get<int>();
        if (n < 0 || n >= count) fail(key, "a member's name or number");
        out = n;
        return true;
    }
    if (v->is_string()) {
        int i = 0;
        for (const char* name : names) {
            if (*v == name) {
                out = i;
                return true;
            }
            ++i;
        }
    }
    std::string expected = "one of";
    for (const char* name : names) expected += std::string(" \"") + name + "\"";
    fail(key, expected.c_str());
}

bool FieldReader::sprite(const char* key, std::shared_ptr<Sprite>& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    if (v->is_null()) {
        out = nullptr;
        return true;
    }
    auto path = v->is_object() ? v->find("asset") : v->end();
    if (!v->is_object() || path == v->end() || !path->is_string())
        fail(key, "an asset reference {\"asset\": path} (with \"sprite\": name for an atlas)");
    if (auto name = v->find("sprite"); name != v->end()) {
        if (!name->is_string()) fail(key, "an atlas sprite reference with \"sprite\" a text");
        auto atlas = std::dynamic_pointer_cast<SpriteAtlas>(context_.AssetRef(*v, AssetKind::SpriteAtlas));
        out = atlas ? atlas->GetSprite(name->get<std::string>()) : nullptr;
        if (atlas && !out) Log::Warning(kind_ + ": atlas has no sprite \"" + name->get<std::string>() + "\"");
        return true;
    }
    out = std::dynamic_pointer_cast<Sprite>(context_.AssetRef(*v, AssetKind::Sprite));
    return true;
}

GameObject* FieldReader::object(const char* key, bool& present) {
    const json* v = find(key);
    present = v != nullptr;
    if (v == nullptr || v->is_null()) return nullptr;
    auto path = v->is_object() ? v->find("ref") : v->end();
    if (!v->is_object() || path == v->end() || !path->is_string()) fail(key, "an object reference {\"ref\": path}");
    return context_.Object(*v);
}

}  // namespace platform
