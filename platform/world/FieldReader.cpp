/*
 * Reads typed values out of a template's JSON fields for one component kind, and reports what does
 * not match. Each typed read goes through find(), which notes the key as asked, then checks the
 * value's shape and either stores it or throws through fail(). When the reader is destroyed, keys
 * present in the JSON but never asked for are logged as unknown. A setter therefore has to ask for
 * every field it supports, even one it will not use this time. Nested objects get a reader of
 * their own from item(), with its own record of asked keys.
 */
#include "platform/world/FieldReader.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/NearestName.h"

namespace platform {

using nlohmann::json;

namespace {

// Dumping as a JSON string escapes quotes and control characters; the replace handler substitutes
// invalid UTF-8, where the default one would throw while a message is being built.
std::string inQuotes(std::string_view text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// What follows "is ignored": the key probably meant, or the keys there are.
std::string suggestion(std::string_view key, const std::vector<std::string>& known) {
    // known holds the keys the setter asked for, so an empty list means it asked for none.
    if (known.empty()) return " (the kind has no template fields)";
    const std::vector<std::string_view> names(known.begin(), known.end());
    const NearestName nearest = FindNearestName(key, names);
    if (nearest.close) return " (did you mean " + inQuotes(nearest.name) + "?)";
    std::string all;
    for (std::string_view n : names) all += (all.empty() ? "" : ", ") + inQuotes(n);
    return " (known fields: " + all + ")";
}

// Shapes of values, each with the words its error uses; a field and the items of a list of that
// shape are read alike.
bool readNumbers(const json& v, size_t n, float* out) {
    // The length must match exactly. Items are stored as they are read, so a false answer can
    // leave the first ones in out: [1, "a"] stores 1 and then fails. The vector and colour
    // overloads read into a local array, so their own out stays unchanged on failure.
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}

bool as(const json& v, float& out) {
    if (!v.is_number()) return false;
    out = v.get<float>();
    return true;
}

bool as(const json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

bool as(const json& v, Vector2& out) {
    float f[2];
    if (!readNumbers(v, 2, f)) return false;
    out = {f[0], f[1]};
    return true;
}

bool as(const json& v, Vector3& out) {
    float f[3];
    if (!readNumbers(v, 3, f)) return false;
    out = {f[0], f[1], f[2]};
    return true;
}

bool as(const json& v, Color& out) {
    float f[4] = {0, 0, 0, 1};
    // Four numbers are tried first, then three. [0.2, 0.4, 0.6] fails the first on length, passes
    // the second and gets alpha 1; a four-item list with a text in it fails both.
    if (!readNumbers(v, 4, f) && !readNumbers(v, 3, f)) return false;
    out = {f[0], f[1], f[2], v.size() == 4 ? f[3] : 1.0f};
    return true;
}

// The last branch stands for Color and takes whatever type is not named above it, so a new
// overload of as() needs a branch here, and in listOf if it is read as a list, or its errors would
// speak of colours.
template <class T>
constexpr const char* shapeOf() {
    if constexpr (std::is_same_v<T, float>) return "a number";
    else if constexpr (std::is_same_v<T, std::string>) return "a text";
    else if constexpr (std::is_same_v<T, Vector2>) return "[x, y]";
    else if constexpr (std::is_same_v<T, Vector3>) return "[x, y, z]";
    else return "[r, g, b] or [r, g, b, a]";
}

template <class T>
constexpr const char* listOf() {
    if constexpr (std::is_same_v<T, float>) return "a list of numbers";
    else if constexpr (std::is_same_v<T, std::string>) return "a list of texts";
    else if constexpr (std::is_same_v<T, Vector2>) return "a list of [x, y] points";
    else return "a list of colours [r, g, b] or [r, g, b, a]";
}

}  // namespace

FieldReader::FieldReader(std::string_view kind, const json& fields, const TemplateContext& context)
    : kind_(kind), fields_(fields), context_(context) {}

// The prefix given here is already the full path from the outermost reader, so it replaces the
// parent's rather than being added to it. asked_ starts empty: the nested object's keys are
// checked apart from the parent's.
FieldReader::FieldReader(const FieldReader& parent, std::string prefix, const json& fields)
    : kind_(parent.kind_), prefix_(std::move(prefix)), fields_(fields), context_(parent.context_) {}

// During unwinding the setter has stopped partway, so fields it had not reached yet would be
// wrongly called unknown; the check is skipped then.
FieldReader::~FieldReader() {
    if (std::uncaught_exceptions() > 0) return;  // the error said enough
    for (auto it = fields_.begin(); it != fields_.end(); ++it)
        if (std::find(asked_.begin(), asked_.end(), it.key()) == asked_.end())
            Log::Warning(kind_ + ": unknown template field " + inQuotes(prefix_ + it.key()) + " is ignored" +
                         suggestion(it.key(), asked_));
}

// Every shape error ends here as a std::runtime_error. A null value pointer means the JSON has no
// such value and prints as "nothing", while a JSON null prints as null.
void FieldReader::failAt(const std::string& field, const json* value, std::string_view expected) const {
    throw std::runtime_error(kind_ + ": template field " + inQuotes(field) + " must be " + std::string(expected) + ", got " +
                             (value != nullptr ? value->dump(-1, ' ', false, json::error_handler_t::replace) : std::string("nothing")));
}

void FieldReader::fail(const char* key, std::string_view expected) const {
    auto it = fields_.find(key);
    failAt(prefix_ + key, it != fields_.end() ? &*it : nullptr, expected);
}

// Names one item of a list: prefix "rows[1].", key "points" and index 2 give "rows[1].points[2]".
// When the field is no list or is too short, the message says "nothing" was found.
void FieldReader::fail(const char* key, size_t index, std::string_view expected) const {
    auto it = fields_.find(key);
    const json* value = it != fields_.end() && it->is_array() && index < it->size() ? &(*it)[index] : nullptr;
    failAt(prefix_ + key + "[" + std::to_string(index) + "]", value, expected);
}

// The key is noted even when the JSON lacks it, which lets the warnings for unknown keys suggest
// fields that the template left out. Each key is kept once, however often it is read.
const json* FieldReader::find(const char* key) {
    if (std::find(asked_.begin(), asked_.end(), key) == asked_.end()) asked_.emplace_back(key);
    auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : &*it;
}

// Unlike the plain reads, a missing key throws here instead of answering false, so the caller
// settles the list's length first.
FieldReader FieldReader::item(const char* key, size_t index) {
    const json* list = find(key);
    if (list == nullptr || !list->is_array() || index >= list->size()) fail(key, "a list of objects");
    if (!(*list)[index].is_object()) fail(key, index, "an object");
    // Returned as a temporary, which C++17 and later build directly in the caller's variable; no
    // extra reader is destroyed on the way to log unknown fields too early.
    return FieldReader(*this, prefix_ + key + "[" + std::to_string(index) + "].", (*list)[index]);
}

// The pattern of the reads below: an absent key answers false and leaves out as it was, so the
// component keeps its default; a value of the right shape is stored and answers true; anything
// else throws. A JSON null counts as present and is the wrong shape here.
bool FieldReader::number(const char* key, float& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    if (!as(*v, out)) fail(key, shapeOf<float>());
    return true;
}

bool FieldReader::integer(const char* key, int& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    // The JSON library keeps 2 and 2.0 as different types, so 2.0 is refused even though it is
    // whole.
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
    if (!as(*v, out)) fail(key, shapeOf<std::string>());
    return true;
}

bool FieldReader::vector2(const char* key, Vector2& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    if (!as(*v, out)) fail(key, shapeOf<Vector2>());
    return true;
}

bool FieldReader::vector3(const char* key, Vector3& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    if (!as(*v, out)) fail(key, shapeOf<Vector3>());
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
    if (!as(*v, out)) fail(key, shapeOf<Color>());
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

// out must have room for n floats, and expected is the wording of the error, as only the caller
// knows what the numbers mean.
bool FieldReader::numbers(const char* key, float* out, size_t n, const char* expected) {
    const json* v = find(key);
    if (v == nullptr) return false;
    if (!readNumbers(*v, n, out)) fail(key, expected);
    return true;
}

namespace {

// A list of one shape; the error names the first item that does not have it.
template <class T>
bool readList(FieldReader& r, const char* key, std::vector<T>& out) {
    const json* v = r.find(key);
    if (v == nullptr) return false;
    if (!v->is_array()) r.fail(key, listOf<T>());
    // Items are read into a separate vector and moved over at the end, so a bad item throws with
    // out still holding its old contents. An empty JSON list is valid and empties out.
    std::vector<T> items(v->size());
    for (size_t i = 0; i < v->size(); ++i)
        if (!as((*v)[i], items[i])) r.fail(key, i, shapeOf<T>());
    out = std::move(items);
    return true;
}

}  // namespace

bool FieldReader::list(const char* key, std::vector<float>& out) { return readList(*this, key, out); }
bool FieldReader::list(const char* key, std::vector<std::string>& out) { return readList(*this, key, out); }
bool FieldReader::list(const char* key, std::vector<Vector2>& out) { return readList(*this, key, out); }
bool FieldReader::list(const char* key, std::vector<Color>& out) { return readList(*this, key, out); }

// The position in names is the value stored, so names must follow the enum's numbering from 0
// without gaps. With "Overflow", "Truncate", "Ellipsis", both "Truncate" and 1 store 1, while 3 is
// refused. Names match exactly, including case.
bool FieldReader::enumeration(const char* key, int& out, std::span<const char* const> names) {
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
    // Reached by a text that matches no name and by values that are neither integer nor text;
    // fail() throws, so nothing is returned from here.
    std::string expected = "one of";
    for (const char* name : names) expected += std::string(" \"") + name + "\"";
    fail(key, expected);
}

bool FieldReader::sprite(const char* key, std::shared_ptr<Sprite>& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    // An explicit null clears the sprite and answers true, while an absent key leaves it alone.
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
        // A reference that yields no atlas stores nullptr without the warning below, which is kept
        // for an atlas that was found but lacks the name. The answer is true either way, because
        // the field was given.
        out = atlas ? atlas->GetSprite(name->get<std::string>()) : nullptr;
        if (atlas && !out) Log::Warning(kind_ + ": atlas has no sprite \"" + name->get<std::string>() + "\"");
        return true;
    }
    out = std::dynamic_pointer_cast<Sprite>(context_.AssetRef(*v, AssetKind::Sprite));
    return true;
}

namespace {

// path is only looked up on an object; for other values it is the end iterator, so the string test
// is never reached.
bool isAssetRef(const json& v) {
    auto path = v.is_object() ? v.find("asset") : v.end();
    return v.is_object() && path != v.end() && path->is_string();
}

}  // namespace

// The result is held as the base Asset; a caller that needs the concrete type casts it, as
// sprite() does.
bool FieldReader::loadAsset(const char* key, AssetKind kind, std::shared_ptr<Asset>& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    if (v->is_null()) {
        out = nullptr;
        return true;
    }
    if (!isAssetRef(*v)) fail(key, "an asset reference {\"asset\": path}");
    out = context_.AssetRef(*v, kind);
    return true;
}

bool FieldReader::loadAssets(const char* key, AssetKind kind, std::vector<LoadedAsset<Asset>>& out) {
    const json* v = find(key);
    if (v == nullptr) return false;
    if (!v->is_array()) fail(key, "a list of asset references {\"asset\": path}");
    out.clear();
    for (size_t i = 0; i < v->size(); ++i) {
        if (!isAssetRef((*v)[i])) fail(key, i, "an asset reference {\"asset\": path}");
        // The path is kept beside each asset, in the list's order. A null item is refused by the
        // test above, although loadAsset takes null for a single field.
        out.push_back({(*v)[i].at("asset").get<std::string>(), context_.AssetRef((*v)[i], kind)});
    }
    return true;
}

// nullptr is the answer for both an absent key and an explicit null; present tells them apart, so
// a setter can keep its default in the first case and clear the reference in the second.
GameObject* FieldReader::object(const char* key, bool& present) {
    const json* v = find(key);
    present = v != nullptr;
    if (v == nullptr || v->is_null()) return nullptr;
    auto path = v->is_object() ? v->find("ref") : v->end();
    if (!v->is_object() || path == v->end() || !path->is_string()) fail(key, "an object reference {\"ref\": path}");
    return context_.Object(*v);
}

}  // namespace platform
