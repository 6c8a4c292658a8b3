#include "tools/ZipWriter.h"

#include <zip.h>

#include <cstdlib>
#include <stdexcept>

namespace tavimoor::tools {

namespace {

// 2000-01-01 00:00 as an MS-DOS date and time: any fixed stamp, given in DOS form so that neither
// the packing time nor the time zone reaches the archive.
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = (2000 - 1980) << 9 | 1 << 5 | 1;

bool alreadyCompressed(const std::string& name) {
    for (const char* ext : {".png", ".jpg", ".jpeg", ".ogg", ".mp3"})
        if (name.ends_with(ext)) return true;
    return false;
}

}  // namespace

std::string BuildZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (out == nullptr) throw std::runtime_error("pack: cannot create an archive buffer");
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE | ZIP_CREATE, &error);
    if (za == nullptr) {
        zip_source_free(out);
        throw std::runtime_error(std::string("pack: cannot create an archive: ") + zip_error_strerror(&error));
    }
    // The output source must outlive zip_close, which writes into it.
    zip_source_keep(out);
    auto fail = [&](const std::string& what) {
        zip_discard(za);
        zip_source_free(out);
        throw std::runtime_error("pack: " + what);
    };
    for (const ZipEntry& e : entries) {
        zip_source_t* src = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
        if (src == nullptr) fail("cannot add " + e.name);
        const zip_int64_t index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            fail("cannot add " + e.name + ": " + zip_strerror(za));
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(za, i, alreadyCompressed(e.name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_dostime(za, i, kDosTime, kDosDate, 0) != 0)
            fail("cannot set the attributes of " + e.name);
    }
    if (zip_close(za) != 0) {
        std::string why = zip_strerror(za);
        zip_discard(za);
        zip_source_free(out);
        throw std::runtime_error("pack: cannot write an archive: " + why);
    }
    std::string bytes;
    zip_stat_t st;
    if (zip_source_stat(out, &st) != 0 || zip_source_open(out) != 0) {
        zip_source_free(out);
        throw std::runtime_error("pack: cannot read back an archive");
    }
    bytes.resize(static_cast<size_t>(st.size));
    const zip_int64_t n = zip_source_read(out, bytes.data(), bytes.size());
    zip_source_close(out);
    zip_source_free(out);
    if (n != static_cast<zip_int64_t>(bytes.size())) throw std::runtime_error("pack: cannot read back an archive");
    return bytes;
}

}  // namespace tavimoor::tools
