/*
 * Each table of function pointers is filled inside the initializer of a function-local static,
 * which C++ runs once even when threads race; if it throws, the next call tries again.
 */
#include "platform/io/LoadedLibraries.h"

#include "platform/core/SharedLibrary.h"

namespace platform {

const ZipLibrary& ZipLibrary::get() {
    static const ZipLibrary table = [] {
        const LibrarySet libraries("bundles", {"libzip.so.4"});
        // The braces start the pointers at null before the function list is expanded over them.
        ZipLibrary table{};
        TAVIMOOR_ZIP_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
        return table;
    }();
    return table;
}

const CryptoLibrary& CryptoLibrary::get() {
    static const CryptoLibrary table = [] {
        const LibrarySet libraries("hashes and signatures", {"libcrypto.so.3"});
        CryptoLibrary table{};
        TAVIMOOR_CRYPTO_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
        return table;
    }();
    return table;
}

const IsalLibrary& IsalLibrary::get() {
    static const IsalLibrary table = [] {
        const LibrarySet libraries("checksums and compression", {"libisal.so.2"});
        IsalLibrary table{};
        TAVIMOOR_ISAL_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
        return table;
    }();
    return table;
}

}  // namespace platform
