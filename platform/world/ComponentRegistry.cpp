/*
 * Keeps one process-wide table from type name to factory and field setter, through which
 * components are built and filled by name. Each public call finds the table through registry() and
 * holds its mutex while reading or changing it. Stored functions are copied out under the lock and
 * run without it.
 */
#include "platform/world/ComponentRegistry.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

struct Entry {
    ComponentFactory factory;
    FieldSetter setter;
};

// Registration may happen from static initialisers of any translation unit, hence the function-
// local table; the lock makes registration from other threads harmless.
struct Registry {
    std::mutex mutex;
    // The transparent std::less<> lets find() take a string_view without building a std::string;
    // the map's order also makes TypeNames() come out sorted.
    std::map<std::string, Entry, std::less<>> types;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void ComponentRegistry::Register(std::string typeName, ComponentFactory factory, FieldSetter setFields) {
    // Only the factory is required, since Create calls it without a test; an empty setter is a
    // valid entry.
    if (!factory) throw std::invalid_argument("ComponentRegistry::Register: no factory for " + typeName);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.types[std::move(typeName)] = {std::move(factory), std::move(setFields)};
}

void ComponentRegistry::Unregister(std::string_view typeName) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.types.find(typeName); it != r.types.end()) r.types.erase(it);
}

bool ComponentRegistry::IsRegistered(std::string_view typeName) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.types.find(typeName) != r.types.end();
}

std::shared_ptr<Component> ComponentRegistry::Create(std::string_view typeName) {
    ComponentFactory factory;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.types.find(typeName);
        if (it == r.types.end()) return nullptr;
        // Copied so that it runs after the lock is released: a factory that itself used the
        // registry would otherwise lock the same non-recursive mutex again.
        factory = it->second.factory;
    }
    return factory();
}

FieldSetter ComponentRegistry::Setter(std::string_view typeName) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.types.find(typeName);
    return it == r.types.end() ? FieldSetter() : it->second.setter;
}

std::vector<std::string> ComponentRegistry::TypeNames() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& [n, e] : r.types) names.push_back(n);
    return names;
}

}  // namespace platform
