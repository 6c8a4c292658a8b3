#pragma once
// Development reloads inside a running environment: the changed script modules run again and
// their new functions go into the tables the game already holds, so its state stays.
#include <string>
#include <vector>

struct lua_State;

namespace tavimoor {

// `load(name)` pushes the compiled chunk of module `name` and its file name, as a `require`
// searcher does (it may raise). For every name already in package.loaded the chunk runs anew;
// then, module by module, the functions of the new table replace those of the loaded one (which
// stays the table everybody holds), functions the new one lacks go, values the loaded one lacks
// come in and its other values stay; a global that the chunk pointed at its new table points at
// the loaded one again. The new functions see the loaded table where they name the module's own
// table, and the upvalues the module lists in `KeepOnReload` (names) keep their values. A name
// not loaded yet is left to the next `require`. Last, `OnReload(paths)` of every loaded module
// that has one is called with `changedPaths`; an error there is logged, not raised.
//
// Throws std::runtime_error when a chunk does not compile, raises, or gives no table, or when the
// loaded module is no table: then no loaded table has been changed.
void ReloadModules(lua_State* L, const std::vector<std::string>& names, const std::vector<std::string>& changedPaths,
                   int (*load)(lua_State* L));

}  // namespace tavimoor
