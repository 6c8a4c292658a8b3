/*
 * Builds the documentation texts of the script surface from a live Lua state instead of from a
 * list kept by hand. Each request creates its own state, registers the host types in it, lets the
 * bind functions read them back as strings, and closes the state on return. WriteAnnotations takes
 * those strings and puts them on disk.
 */
#include "app/SurfaceReference.h"

#include <lua.hpp>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "script/bind/Annotate.h"
#include "script/bind/Describe.h"
#include "surface/Surface.h"

namespace tavimoor::app {

namespace {

using State = std::unique_ptr<lua_State, decltype(&lua_close)>;

// A Lua state with every host type registered, as a run has them.
State registeredState() {
    State L(luaL_newstate(), &lua_close);
    surface::RegisterAll(L.get());
    return L;
}

}  // namespace

std::string SurfaceReference() {
    State L = registeredState();
    return "# Script surface reference\n\n"
           "Every host type scripts reach under `Host`, with its members, as the binding registers them.\n"
           "This file is written by `make surface-doc` (`tavimoor surface`); the `surface_reference` test\n"
           "fails when it differs from what the executable registers. `T?` is an optional argument or a\n"
           "value that may be nil, `T[]` a host array; `(...)` a hand-written function that checks its own\n"
           "arguments.\n\n" +
           bind::DescribeSurface(L.get());
}

SurfaceAnnotations Annotations() {
    // One state serves both texts, so they describe the same registration.
    State L = registeredState();
    return {bind::AnnotateSurface(L.get()), bind::LuacheckGlobals(L.get())};
}

void WriteAnnotations(const std::filesystem::path& dir) {
    const SurfaceAnnotations annotations = Annotations();
    // A failure here is not reported on its own: the open below then fails, and the error names
    // the file.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const auto& [name, text] : {std::pair{"Host.lua", &annotations.types}, std::pair{".luacheckrc", &annotations.luacheckrc}}) {
        const std::filesystem::path file = dir / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << *text;
        // Closing flushes the buffer, so a full disk shows up in the test that follows.
        out.close();
        if (!out) throw std::runtime_error("surface: cannot write " + file.string());
    }
}

}  // namespace tavimoor::app
