#pragma once
// Libraries that most runs never need (libcurl, libzip, libcrypto, the drawing libraries, SDL2) are
// opened by their ABI names the first time a caller needs them, not linked: mapping and relocating
// them at every process start was most of the executable's start-up time. Each is reached through a
// table of function pointers filled from a LibrarySet; the libraries stay loaded for the rest of
// the process.
//
//   #define MY_FUNCTIONS(X) X(zip_open) X(zip_close)
//   struct Zip { MY_FUNCTIONS(TAVIMOOR_LIBRARY_POINTER) };
//   Zip table{};
//   const platform::LibrarySet libraries("bundles", {"libzip.so.4"});
//   MY_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class LibrarySet {
public:
    // Opens every library of `sonames`. Throws std::runtime_error
    // "<what>: cannot load <soname>: <the loader's reason>".
    LibrarySet(std::string what, std::initializer_list<const char*> sonames);

    // Sets `fn` to the function `name` of the first library that has it. Throws
    // std::runtime_error "<what>: no library has <name>".
    template <class Fn>
    void Find(Fn& fn, const char* name) const {
        fn = reinterpret_cast<Fn>(symbol(name));
    }

private:
    void* symbol(const char* name) const;

    std::string what_;
    std::vector<void*> handles_;
};

}  // namespace platform

// A table member per function name, of the function's own type.
#define TAVIMOOR_LIBRARY_POINTER(name) decltype(&::name) name;
// Fills the member of `table` from `libraries` (both names in scope where it is used).
#define TAVIMOOR_LIBRARY_FIND(name) libraries.Find(table.name, #name);
