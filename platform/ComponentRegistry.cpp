/*
 * Maps component type names to a factory and an optional setter that fills fields from JSON. The
 * table is built on first use with the built-in kinds, and later Register calls add to it or
 * replace entries. Create makes a bare component and Setter hands out the function for its fields,
 * so a caller applies the two in turn. One mutex guards the table in each public call, but the
 * factories and setters themselves run outside it.
 */
#include "platform/ComponentRegistry.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/Template.h"
#include "platform/Grid.h"
#include "platform/VideoPlayer.h"
#include "platform/physics/PhysicsFields.h"
#include "platform/scene/SceneFields.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/ui/TemplateFields.h"

namespace platform {

namespace {

struct Entry {
    ComponentFactory factory;
    FieldSetter setter;
};

// Absent names keep the component's current value: {"cellSize": [1, 2, 0]} leaves cellGap alone.
// The reference cast throws std::bad_cast when the component is not a Grid.
void setGridFields(Component& c, const nlohmann::json& f, const TemplateContext&) {
    auto& g = dynamic_cast<Grid&>(c);
    for (const char* name : {"cellSize", "cellGap"}) {
        auto it = f.find(name);
        if (it == f.end()) continue;
        // Checked in this order so that size and elements are looked at only on an array;
        // ToVector3 then gets exactly three numbers.
        if (!it->is_array() || it->size() != 3 || !std::all_of(it->begin(), it->end(), [](const auto& v) { return v.is_number(); }))
            throw std::runtime_error(std::string("Grid: \"") + name + "\" must be three numbers [x, y, z]");
        (std::string_view(name) == "cellSize" ? g.cellSize : g.cellGap) = TemplateContext::ToVector3(*it);
    }
}

void setVideoFields(Component& c, const nlohmann::json& f, const TemplateContext&) {
    auto& v = dynamic_cast<VideoPlayer&>(c);
    if (auto it = f.find("url"); it != f.end()) {
        if (!it->is_string()) throw std::runtime_error("VideoPlayer: \"url\" must be a text");
        v.url = it->get<std::string>();
        // A url also switches the source, so a template needs no separate field for it.
        v.source = VideoSource::Url;
    }
    // Each name is paired with the address of its member, so the loop writes straight into the
    // player.
    for (auto [name, flag] : {std::pair{"isLooping", &v.isLooping}, std::pair{"playOnAwake", &v.playOnAwake}}) {
        auto it = f.find(name);
        if (it == f.end()) continue;
        if (!it->is_boolean()) throw std::runtime_error(std::string("VideoPlayer: \"") + name + "\" must be true or false");
        *flag = it->get<bool>();
    }
    if (auto it = f.find("playbackSpeed"); it != f.end()) {
        if (!it->is_number()) throw std::runtime_error("VideoPlayer: \"playbackSpeed\" must be a number");
        v.playbackSpeed = it->get<float>();
    }
}

// Registration may happen from static initialisers of any translation unit, hence the function-
// local table; the lock makes registration from other threads harmless.
struct Registry {
    std::mutex mutex;
    // std::less<> lets find() take a string_view without building a std::string.
    std::map<std::string, Entry, std::less<>> types;
    Registry() {
        for (auto& [name, factory, setter] : detail::UiComponentKinds()) types[name] = {std::move(factory), std::move(setter)};
        types["Grid"] = {[] { return std::make_shared<Grid>(); }, setGridFields};
        types["VideoPlayer"] = {[] { return std::make_shared<VideoPlayer>(); }, setVideoFields};
        // Writes to the table directly: going through Register would call registry() again while
        // its static is still being constructed. A name added twice keeps the last entry.
        const auto add = [this](std::string name, ComponentFactory factory, FieldSetter setter) {
            types[std::move(name)] = {std::move(factory), std::move(setter)};
        };
        AddPhysicsComponentTypes(add);
        AddSkeletonComponentTypes(add);
        AddSceneComponentTypes(add);
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void ComponentRegistry::Register(std::string typeName, ComponentFactory factory, FieldSetter setFields) {
    // Refused here because Create calls the factory unchecked; an empty setter is accepted.
    if (!factory) throw std::invalid_argument("ComponentRegistry::Register: no factory for " + typeName);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.types[std::move(typeName)] = {std::move(factory), std::move(setFields)};
}

void ComponentRegistry::Unregister(std::string_view typeName) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Erases through the iterator, as find() accepts a string_view; an unknown name is ignored.
    if (auto it = r.types.find(typeName); it != r.types.end()) r.types.erase(it);
}

bool ComponentRegistry::IsRegistered(std::string_view typeName) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.types.find(typeName) != r.types.end();
}

std::shared_ptr<Component> ComponentRegistry::Create(std::string_view typeName) {
    // Copied out so that the factory runs after the lock is released. The mutex is not recursive,
    // so a factory that used the registry under it would deadlock, and the copy stays valid if the
    // type is unregistered meanwhile.
    ComponentFactory factory;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.types.find(typeName);
        if (it == r.types.end()) return nullptr;
        factory = it->second.factory;
    }
    return factory();
}

// An empty result means either an unknown type or one registered without a setter, so test it
// before calling; IsRegistered tells the two apart.
FieldSetter ComponentRegistry::Setter(std::string_view typeName) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.types.find(typeName);
    return it == r.types.end() ? FieldSetter() : it->second.setter;
}

// A copy taken under the lock, in the map's sorted order; later registrations do not change it.
std::vector<std::string> ComponentRegistry::TypeNames() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& [n, e] : r.types) names.push_back(n);
    return names;
}

}  // namespace platform
