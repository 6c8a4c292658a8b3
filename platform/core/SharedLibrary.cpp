/*
 * Opens a group of shared libraries by name on construction, then looks functions up across them
 * in the order given; failing at either throws.
 */
#include "platform/core/SharedLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace platform {

LibrarySet::LibrarySet(std::string what, std::initializer_list<const char*> sonames) : what_(std::move(what)) {
    for (const char* soname : sonames) {
        // RTLD_NOW resolves undefined functions here, so an incomplete library fails now, not at a
        // later call.
        void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) throw std::runtime_error(what_ + ": cannot load " + soname + ": " + dlerror());
        handles_.push_back(handle);  // never closed: the tables filled from it live as long
    }
}

void* LibrarySet::symbol(const char* name) const {
    for (void* handle : handles_)
        if (void* symbol = dlsym(handle, name)) return symbol;
    throw std::runtime_error(what_ + ": no library has " + name);
}

}  // namespace platform
