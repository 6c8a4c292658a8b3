#include "app/SurfaceReference.h"

#include <lua.hpp>

#include <memory>

#include "script/bind/Describe.h"
#include "surface/Surface.h"

namespace tavimoor::app {

std::string SurfaceReference() {
    std::unique_ptr<lua_State, decltype(&lua_close)> L(luaL_newstate(), &lua_close);
    surface::RegisterAll(L.get());
    return "# Script surface reference\n\n"
           "Every host type scripts reach under `Host`, with its members, as the binding registers them.\n"
           "This file is written by `make surface-doc` (`tavimoor surface`); the `surface_reference` test\n"
           "fails when it differs from what the executable registers. `T?` is an optional argument or a\n"
           "value that may be nil, `T[]` a host array; `(...)` a hand-written function that checks its own\n"
           "arguments.\n\n" +
           bind::DescribeSurface(L.get());
}

}  // namespace tavimoor::app
