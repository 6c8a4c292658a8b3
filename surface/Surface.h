#pragma once
// What scripts see of the host: every script-visible type registered under the global table `Host`.
#include <span>

struct lua_State;

namespace tavimoor::bind {
class Module;
}

namespace tavimoor::surface {

// Registers the whole surface on a new Lua environment, each module's types on first use.
void RegisterAll(lua_State* L);

// One registration per owning module, in the order RegisterAll adds them (lowest layer first).
std::span<void (*const)(bind::Module&)> Registrations();

}  // namespace tavimoor::surface
