#pragma once
// libzip, libcrypto and ISA-L are reached through the tables below rather than linked
// (SharedLibrary.h): they are loaded the first time a bundle is opened or packed, a screenshot is
// saved or a CRC, signature or content hash is computed. A run that reads its content from
// folders and takes no picture needs none.
#include <cstdint>
#include <vector>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <zip.h>

#include "platform/core/SharedLibrary.h"

// Every libzip function the host calls.
#define TAVIMOOR_ZIP_FUNCTIONS(X) \
    X(zip_discard)                \
    X(zip_error_fini)             \
    X(zip_error_init)             \
    X(zip_error_strerror)         \
    X(zip_fclose)                 \
    X(zip_fopen_index)            \
    X(zip_fread)                  \
    X(zip_get_name)               \
    X(zip_get_num_entries)        \
    X(zip_name_locate)            \
    X(zip_open_from_source)       \
    X(zip_source_buffer_create)   \
    X(zip_source_file_create)     \
    X(zip_source_free)            \
    X(zip_stat_index)

// Every libcrypto function the host calls.
#define TAVIMOOR_CRYPTO_FUNCTIONS(X)  \
    X(EVP_DigestSign)                 \
    X(EVP_DigestSignInit)             \
    X(EVP_DigestVerify)               \
    X(EVP_DigestVerifyInit)           \
    X(EVP_MD_CTX_free)                \
    X(EVP_MD_CTX_new)                 \
    X(EVP_PKEY_free)                  \
    X(EVP_PKEY_get_id)                \
    X(EVP_PKEY_get_raw_public_key)    \
    X(EVP_PKEY_new_raw_public_key)    \
    X(PEM_read_PrivateKey)            \
    X(SHA256)

// Every ISA-L function the host calls (the bundle CRC, the deflate of the packer and of screenshots).
#define TAVIMOOR_ISAL_FUNCTIONS(X) \
    X(crc32_gzip_refl)             \
    X(isal_deflate)                \
    X(isal_deflate_init)

namespace platform {

struct ZipLibrary {
    TAVIMOOR_ZIP_FUNCTIONS(TAVIMOOR_LIBRARY_POINTER)
    // Loads the library on the first call (thread-safe); it stays loaded for the rest of the
    // process. Throws std::runtime_error when it or one of its functions cannot be found.
    static const ZipLibrary& get();
};

struct CryptoLibrary {
    TAVIMOOR_CRYPTO_FUNCTIONS(TAVIMOOR_LIBRARY_POINTER)
    // As ZipLibrary::get.
    static const CryptoLibrary& get();
};

struct IsalLibrary {
    TAVIMOOR_ISAL_FUNCTIONS(TAVIMOOR_LIBRARY_POINTER)
    // As ZipLibrary::get.
    static const IsalLibrary& get();
};

inline const ZipLibrary& zipLibrary() { return ZipLibrary::get(); }
inline const CryptoLibrary& cryptoLibrary() { return CryptoLibrary::get(); }
inline const IsalLibrary& isalLibrary() { return IsalLibrary::get(); }

// Readies s to deflate the whole of [in, in + size) in one go at ISA-L's level 1, with levelBuffer
// (ISAL_DEF_LVL1_DEFAULT bytes or more) as its working memory; wrapper IGZIP_DEFLATE gives a raw
// stream, IGZIP_ZLIB one with the zlib header and Adler-32. The caller sets next_out and avail_out.
inline void StartDeflate(isal_zstream& s, std::vector<uint8_t>& levelBuffer, const void* in, size_t size, uint16_t wrapper = IGZIP_DEFLATE) {
    isalLibrary().isal_deflate_init(&s);
    s.level = 1;
    s.level_buf = levelBuffer.data();
    s.level_buf_size = static_cast<uint32_t>(levelBuffer.size());
    s.gzip_flag = wrapper;
    s.end_of_stream = 1;
    s.flush = NO_FLUSH;
    s.next_in = static_cast<uint8_t*>(const_cast<void*>(in));
    s.avail_in = static_cast<uint32_t>(size);
}

}  // namespace platform
