#include "tools/ZipWriter.h"

#include <isa-l/igzip_lib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <limits>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/io/Checksums.h"
#include "platform/io/LoadedLibraries.h"

namespace tavimoor::tools {

namespace {

// 2000-01-01 00:00 as an MS-DOS date and time: any fixed stamp, given in DOS form so that neither
// the packing time nor the time zone reaches the archive.
constexpr uint16_t kDosTime = 0;
constexpr uint16_t kDosDate = (2000 - 1980) << 9 | 1 << 5 | 1;
constexpr uint16_t kStore = 0;
constexpr uint16_t kDeflate = 8;
constexpr uint16_t kUtf8Name = 1 << 11;

bool alreadyCompressed(const std::string& name) {
    for (const char* ext : {".png", ".jpg", ".jpeg", ".ogg", ".mp3"})
        if (name.ends_with(ext)) return true;
    return false;
}

void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Raw deflate at ISA-L's level 1: several hundred MB/s, about the ratio of zlib's level 1, where
// zlib's level 9 fell to well under 1 MB/s on some large texts.
struct Deflated {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

Deflated deflate(std::string_view in, std::vector<uint8_t>& levelBuffer) {
    isal_zstream s;
    const platform::IsalLibrary& isal = platform::isalLibrary();
    platform::StartDeflate(s, levelBuffer, in.data(), in.size());
    // Not zero-filled: the pages of a large entry are touched only by what is written.
    size_t capacity = in.size() + in.size() / 16 + 1024;
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    while (true) {
        s.next_out = buffer.get() + s.total_out;
        s.avail_out = static_cast<uint32_t>(capacity - s.total_out);
        if (isal.isal_deflate(&s) != COMP_OK) throw std::runtime_error("pack: cannot compress an archive entry");
        if (s.internal_state.state == ZSTATE_END) break;
        auto bigger = std::make_unique_for_overwrite<uint8_t[]>(capacity * 2);
        std::memcpy(bigger.get(), buffer.get(), s.total_out);
        buffer = std::move(bigger);
        capacity *= 2;
    }
    return {std::move(buffer), s.total_out};
}

struct Written {
    const ZipEntry* entry;
    uint16_t method;
    uint32_t crc;
    uint32_t storedSize;
    uint32_t offset;
};

// The header fields that the local and the central header share, from "version needed" on.
void putCommon(std::string& out, const Written& w) {
    const std::string& name = w.entry->name;
    bool ascii = true;
    for (unsigned char c : name) ascii = ascii && c < 0x80;
    put16(out, w.method == kDeflate ? 20 : 10);
    put16(out, ascii ? 0 : kUtf8Name);
    put16(out, w.method);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, w.crc);
    put32(out, w.storedSize);
    put32(out, static_cast<uint32_t>(w.entry->bytes.size()));
    put16(out, static_cast<uint32_t>(name.size()));
    put16(out, 0);  // no extra field
}

}  // namespace

std::string BuildZip(const std::vector<ZipEntry>& entries) {
    constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
    if (entries.size() >= 0xFFFF)
        throw std::runtime_error("pack: a bundle holds at most 65534 assets, not " + std::to_string(entries.size()));
    std::set<std::string_view> names;
    for (const ZipEntry& e : entries) {
        if (e.name.empty() || e.name.size() >= 0xFFFF || !names.insert(e.name).second)
            throw std::runtime_error("pack: cannot add \"" + e.name + "\" to an archive: empty, too long or twice");
    }

    std::vector<uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
    std::string out;
    // At most every entry stored, with its two headers: reserved, not touched, so no regrowth.
    size_t bound = 22;
    for (const ZipEntry& e : entries) bound += e.bytes.size() + 2 * e.name.size() + 30 + 46;
    out.reserve(bound);
    std::vector<Written> written;
    written.reserve(entries.size());
    for (const ZipEntry& e : entries) {
        if (e.bytes.size() >= kLimit || out.size() >= kLimit)
            throw std::runtime_error("pack: a bundle must stay below 4 GiB (" + e.name + ")");
        Written w{&e, kStore, platform::Crc32(e.bytes), static_cast<uint32_t>(e.bytes.size()),
                  static_cast<uint32_t>(out.size())};
        Deflated packed;
        if (!alreadyCompressed(e.name) && !e.bytes.empty()) {
            packed = deflate(e.bytes, levelBuffer);
            // Data that does not shrink is stored as it is.
            if (packed.size < e.bytes.size()) {
                w.method = kDeflate;
                w.storedSize = static_cast<uint32_t>(packed.size);
            }
        }
        put32(out, 0x04034b50);
        putCommon(out, w);
        out += e.name;
        if (w.method == kDeflate) out.append(reinterpret_cast<const char*>(packed.bytes.get()), packed.size);
        else out += e.bytes;
        written.push_back(w);
    }
    if (out.size() >= kLimit) throw std::runtime_error("pack: a bundle must stay below 4 GiB");

    const auto directoryStart = static_cast<uint32_t>(out.size());
    for (const Written& w : written) {
        put32(out, 0x02014b50);
        put16(out, 20);  // made by: MS-DOS attributes, zip 2.0
        putCommon(out, w);
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, 0);  // external attributes
        put32(out, w.offset);
        out += w.entry->name;
    }
    if (out.size() >= kLimit) throw std::runtime_error("pack: a bundle must stay below 4 GiB");
    const auto directorySize = static_cast<uint32_t>(out.size() - directoryStart);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(written.size()));
    put16(out, static_cast<uint32_t>(written.size()));
    put32(out, directorySize);
    put32(out, directoryStart);
    put16(out, 0);
    return out;
}

}  // namespace tavimoor::tools
