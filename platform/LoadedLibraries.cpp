#include "platform/LoadedLibraries.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace platform {

namespace {

// Opens `soname` and fills every pointer of a table with the function of its name.
template <class Table>
struct Loader {
    void* handle;
    const char* soname;

    explicit Loader(const char* name) : handle(dlopen(name, RTLD_NOW | RTLD_LOCAL)), soname(name) {
        if (handle == nullptr) throw std::runtime_error(std::string("cannot load ") + soname + ": " + dlerror());
    }
    template <class Fn>
    void find(Fn& fn, const char* name) const {
        fn = reinterpret_cast<Fn>(dlsym(handle, name));
        if (fn == nullptr) throw std::runtime_error(std::string(soname) + " has no " + name);
    }
};

#define TAVIMOOR_LIBRARY_FIND(name) loader.find(table.name, #name);

ZipLibrary loadZip() {
    const Loader<ZipLibrary> loader("libzip.so.4");
    ZipLibrary table{};
    TAVIMOOR_ZIP_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
    return table;  // the library stays loaded for the rest of the process
}

CryptoLibrary loadCrypto() {
    const Loader<CryptoLibrary> loader("libcrypto.so.3");
    CryptoLibrary table{};
    TAVIMOOR_CRYPTO_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
    return table;
}

#undef TAVIMOOR_LIBRARY_FIND

}  // namespace

const ZipLibrary& ZipLibrary::get() {
    static const ZipLibrary table = loadZip();
    return table;
}

const CryptoLibrary& CryptoLibrary::get() {
    static const CryptoLibrary table = loadCrypto();
    return table;
}

}  // namespace platform
