#pragma once
// What scripts see of the host: every script-visible type registered under the global table `Host`.
struct lua_State;

namespace tavimoor::surface {

// Registers the whole surface on a new Lua environment.
void RegisterAll(lua_State* L);

}  // namespace tavimoor::surface
