#include "render/DrawingLibrary.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace render {

namespace {

// The libraries' ABI names; a function is looked up in each in turn (pango's fontconfig font map
// lives in pangoft2, the object functions in gobject and glib).
constexpr const char* kLibraries[] = {
    "libcairo.so.2",          "libpangocairo-1.0.so.0", "libpango-1.0.so.0",  "libpangoft2-1.0.so.0",
    "libfontconfig.so.1",     "libgobject-2.0.so.0",    "libglib-2.0.so.0",
};

DrawingLibrary load() {
    void* handles[std::size(kLibraries)];
    for (size_t i = 0; i < std::size(kLibraries); ++i) {
        handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
        if (handles[i] == nullptr)
            throw std::runtime_error(std::string("drawing: cannot load ") + kLibraries[i] + ": " + dlerror());
    }
    auto find = [&handles](auto& fn, const char* name) {
        for (void* handle : handles) {
            if (void* symbol = dlsym(handle, name)) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(symbol);
                return;
            }
        }
        throw std::runtime_error(std::string("drawing: no library has ") + name);
    };
    DrawingLibrary lib{};
#define TAVIMOOR_DRAWING_FIND(name) find(lib.name, #name);
    TAVIMOOR_DRAWING_FUNCTIONS(TAVIMOOR_DRAWING_FIND)
#undef TAVIMOOR_DRAWING_FIND
    return lib;  // the libraries stay loaded for the rest of the process
}

}  // namespace

const DrawingLibrary& DrawingLibrary::get() {
    static const DrawingLibrary lib = load();
    return lib;
}

}  // namespace render
