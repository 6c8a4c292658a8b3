#pragma once
// Reading a component's template "fields" with strict types: every component kind reads its fields
// through one FieldReader. A field of the wrong type throws one std::runtime_error naming the kind
// and the field, so the template creates nothing; keys the kind never asked for give a Warning
// when the reader goes, naming the nearest key the kind did ask for.
//
// The parts of a field are named like the field: the objects of a list read with entries() are
// "key[i]", and their fields "key[i].field", in errors and warnings alike.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"
#include "platform/io/Assets.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/GameObject.h"
#include "platform/world/Template.h"

namespace platform {

class FieldReader {
public:
    FieldReader(std::string_view kind, const nlohmann::json& fields, const TemplateContext& context);
    // Warns about every key no read asked for, with the asked-for key nearest to it.
    ~FieldReader();
    FieldReader(const FieldReader&) = delete;
    FieldReader& operator=(const FieldReader&) = delete;

    // Each read asks for one key: when the field is there it sets `out` and answers true, otherwise
    // it leaves `out` as it was and answers false. A key asked for is known to the kind, whether
    // the template gives it or not.
    bool number(const char* key, float& out);
    bool integer(const char* key, int& out);
    bool boolean(const char* key, bool& out);
    bool text(const char* key, std::string& out);
    bool vector2(const char* key, Vector2& out);
    bool vector3(const char* key, Vector3& out);
    bool vector4(const char* key, Vector4& out);
    bool color(const char* key, Color& out);
    bool rect(const char* key, Rect& out);
    // A list of exactly n numbers; `expected` names its parts in the error ("[left, right, top, bottom]").
    bool numbers(const char* key, float* out, size_t n, const char* expected);
    // A list of any length whose every item has one shape: numbers, texts, [x, y] vectors, colours.
    bool list(const char* key, std::vector<float>& out);
    bool list(const char* key, std::vector<std::string>& out);
    bool list(const char* key, std::vector<Vector2>& out);
    bool list(const char* key, std::vector<Color>& out);
    // A member's name (any of names, matched exactly) or its number.
    bool enumeration(const char* key, int& out, std::span<const char* const> names);
    bool enumeration(const char* key, int& out, std::initializer_list<const char*> names) {
        return enumeration(key, out, std::span<const char* const>(names.begin(), names.size()));
    }
    template <class E, class Names>
    bool enumeration(const char* key, E& out, const Names& names) {
        int v = static_cast<int>(out);
        if (!enumeration(key, v, std::span<const char* const>(std::data(names), std::size(names)))) return false;
        out = static_cast<E>(v);
        return true;
    }
    template <class E>
    bool enumeration(const char* key, E& out, std::initializer_list<const char*> names) {
        return enumeration(key, out, std::span<const char* const>(names.begin(), names.size()));
    }
    // {"asset": "Assets/....png"} or {"asset": "Assets/....spriteatlas", "sprite": name}.
    bool sprite(const char* key, std::shared_ptr<Sprite>& out);
    // {"asset": path} loaded as T; null, or an asset that cannot be found (the context warns),
    // gives nullptr. A kind that cannot do without the asset says so with fail().
    template <class T>
    bool asset(const char* key, std::shared_ptr<T>& out);
    // A list of such references, each with the project path it gives; an item that cannot be
    // found has nullptr.
    template <class T>
    struct LoadedAsset {
        std::string path;
        std::shared_ptr<T> asset;
    };
    template <class T>
    bool assets(const char* key, std::vector<LoadedAsset<T>>& out);
    // {"ref": path} (optionally with "component": type) naming an object of the document.
    GameObject* object(const char* key, bool& present);
    template <class T>
    bool ref(const char* key, Ref<T>& out);
    // A list of objects, each read by each(FieldReader& entry) through a reader of its own.
    template <class Each>
    bool entries(const char* key, Each each);
    // The reader of the object fields[key][index] (which must be one), as entries() makes them.
    FieldReader item(const char* key, size_t index);

    // The error of a field, or of the item `index` of a list field.
    [[noreturn]] void fail(const char* key, std::string_view expected) const;
    [[noreturn]] void fail(const char* key, size_t index, std::string_view expected) const;
    // The field's value, nullptr when the template leaves it out.
    const nlohmann::json* find(const char* key);
    const TemplateContext& context() const { return context_; }

private:
    FieldReader(const FieldReader& parent, std::string prefix, const nlohmann::json& fields);
    [[noreturn]] void failAt(const std::string& field, const nlohmann::json* value, std::string_view expected) const;
    bool loadAsset(const char* key, AssetKind kind, std::shared_ptr<Asset>& out);
    bool loadAssets(const char* key, AssetKind kind, std::vector<LoadedAsset<Asset>>& out);
    template <class T>
    static constexpr AssetKind kindOf();

    std::string kind_;
    std::string prefix_;  // "list[2]." for the fields of an entry
    const nlohmann::json& fields_;
    const TemplateContext& context_;
    std::vector<std::string> asked_;
};

// The field setter of a kind whose fields `read` takes from a FieldReader named after the kind.
template <class T>
FieldSetter ReadFieldsWith(std::string kind, void (*read)(T&, FieldReader&)) {
    return [kind = std::move(kind), read](Component& c, const nlohmann::json& fields, const TemplateContext& context) {
        FieldReader r(kind, fields, context);
        read(dynamic_cast<T&>(c), r);
    };
}

template <class T>
constexpr AssetKind FieldReader::kindOf() {
    if constexpr (std::is_same_v<T, TextAsset>) return AssetKind::Text;
    else if constexpr (std::is_same_v<T, Sprite>) return AssetKind::Sprite;
    else if constexpr (std::is_same_v<T, SpriteAtlas>) return AssetKind::SpriteAtlas;
    else if constexpr (std::is_same_v<T, Material>) return AssetKind::Material;
    else if constexpr (std::is_same_v<T, AudioClip>) return AssetKind::Audio;
    else if constexpr (std::is_same_v<T, TemplateAsset>) return AssetKind::Template;
    else static_assert(!sizeof(T), "not an asset kind");
}

template <class T>
bool FieldReader::asset(const char* key, std::shared_ptr<T>& out) {
    std::shared_ptr<Asset> a;
    if (!loadAsset(key, kindOf<T>(), a)) return false;
    out = std::dynamic_pointer_cast<T>(a);
    return true;
}

template <class T>
bool FieldReader::assets(const char* key, std::vector<LoadedAsset<T>>& out) {
    std::vector<LoadedAsset<Asset>> all;
    if (!loadAssets(key, kindOf<T>(), all)) return false;
    out.clear();
    for (auto& a : all) out.push_back({std::move(a.path), std::dynamic_pointer_cast<T>(a.asset)});
    return true;
}

template <class T>
bool FieldReader::ref(const char* key, Ref<T>& out) {
    bool present = false;
    GameObject* go = object(key, present);
    if (!present) return false;
    if (go == nullptr) {
        out = nullptr;
        return true;  // the context has warned
    }
    T* target = nullptr;
    const nlohmann::json& v = *find(key);
    if (auto it = v.find("component"); it != v.end()) {
        target = dynamic_cast<T*>(context_.ComponentRef(v));
    } else if constexpr (std::is_same_v<T, RectTransform>) {
        target = go->rectTransform();
    } else if constexpr (std::is_same_v<T, GameObject>) {
        target = go;
    } else {
        target = go->GetComponent<T>();
    }
    if (target == nullptr) fail(key, "a reference to an object with a component of the right kind");
    out = Ref<T>(std::shared_ptr<T>(target->weak_from_this().lock(), target));
    return true;
}

template <class Each>
bool FieldReader::entries(const char* key, Each each) {
    const nlohmann::json* v = find(key);
    if (v == nullptr) return false;
    if (!v->is_array()) fail(key, "a list of objects");
    for (size_t i = 0; i < v->size(); ++i) {
        FieldReader entry = item(key, i);
        each(entry);
    }
    return true;
}

}  // namespace platform
