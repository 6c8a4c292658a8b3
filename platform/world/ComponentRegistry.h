#pragma once
// Component types that templates and scenes can name: a factory and a field setter per type name.
// Process-wide, because it holds code rather than run state; registering a name again replaces it.
// Every subsystem registers its own kinds (the platform's all at once: RegisterPlatformKinds() in
// platform/register_platform.h); host modules register theirs at start-up.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

class Component;
class TemplateContext;

using ComponentFactory = std::function<std::shared_ptr<Component>()>;
// Applies a template's "fields" object to a new component; runs after every object of the document
// exists and before any Awake. Malformed values should throw std::runtime_error.
using FieldSetter = std::function<void(Component& component, const nlohmann::json& fields, const TemplateContext& context)>;

class ComponentRegistry {
public:
    static void Register(std::string typeName, ComponentFactory factory, FieldSetter setFields = {});
    static void Unregister(std::string_view typeName);
    static bool IsRegistered(std::string_view typeName);
    // A new component of that type, or nullptr when the type is unknown.
    static std::shared_ptr<Component> Create(std::string_view typeName);
    // The type's field setter (may be empty); empty when the type is unknown.
    static FieldSetter Setter(std::string_view typeName);
    static std::vector<std::string> TypeNames();
};

}  // namespace platform
