#pragma once
// Reading a component's template "fields" with strict types: every component kind reads its fields
// through one FieldReader. A field of the wrong type throws one std::runtime_error naming the kind
// and the field, so the template creates nothing; keys the kind never asked for give a Warning
// when the reader goes.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"
#include "platform/io/Assets.h"
#include "platform/world/GameObject.h"
#include "platform/world/Template.h"

namespace platform {

class FieldReader {
public:
    FieldReader(std::string_view kind, const nlohmann::json& fields, const TemplateContext& context);
    // Warns about keys no reader asked for.
    ~FieldReader();
    FieldReader(const FieldReader&) = delete;

    bool number(const char* key, float& out);
    bool integer(const char* key, int& out);
    bool boolean(const char* key, bool& out);
    bool text(const char* key, std::string& out);
    bool vector2(const char* key, Vector2& out);
    bool vector4(const char* key, Vector4& out);
    bool color(const char* key, Color& out);
    bool rect(const char* key, Rect& out);
    // A list of exactly n numbers; `expected` names its parts in the error ("[left, right, top, bottom]").
    bool numbers(const char* key, float* out, size_t n, const char* expected);
    // A member's name (any of names, matched exactly) or its number.
    bool enumeration(const char* key, int& out, std::initializer_list<const char*> names);
    template <class E>
    bool enumeration(const char* key, E& out, std::initializer_list<const char*> names) {
        int v = static_cast<int>(out);
        if (!enumeration(key, v, names)) return false;
        out = static_cast<E>(v);
        return true;
    }
    // {"asset": "Assets/....png"} or {"asset": "Assets/....spriteatlas", "sprite": name}.
    bool sprite(const char* key, std::shared_ptr<Sprite>& out);
    // {"ref": path} (optionally with "component": type) naming an object of the document.
    GameObject* object(const char* key, bool& present);
    template <class T>
    bool ref(const char* key, Ref<T>& out);

    [[noreturn]] void fail(const char* key, const char* expected) const;
    const nlohmann::json* find(const char* key);
    const TemplateContext& context() const { return context_; }

private:
    std::string kind_;
    const nlohmann::json& fields_;
    const TemplateContext& context_;
    std::vector<std::string> read_;
};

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

}  // namespace platform
