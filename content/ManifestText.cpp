#include "content/ManifestText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/core/BlockScan.h"

namespace tavimoor {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

[[gnu::noinline]] std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    // Every white space byte is at most ' ': a cell that starts and ends above it is already bare.
    if (!s.empty() && static_cast<unsigned char>(s.front()) > ' ' && static_cast<unsigned char>(s.back()) > ' ') [[likely]]
        return s;
    return trimSpaces(s);
}

[[noreturn]] void formatError(const char* what, std::string_view line) {
    throw ManifestFormatError(std::string("bundle manifest: ") + what + " in line \"" + std::string(line) + "\"");
}

// The value of the 1 to 16 decimal digits that end at `end`, with one 16-byte load of the bytes
// before `end` (the caller makes sure they are readable); false when any of them is no digit.
[[gnu::always_inline]] inline bool parseDigits16(const char* end, size_t count, uint64_t& out) {
#if defined(TAVIMOOR_SIMD_X86)
    // 16 zero bytes then 16 of 0xFF: 16 bytes from kKeepLast + n keep the last n lanes of a load.
    alignas(16) static constexpr unsigned char kKeepLast[32] = {0,    0,    0,    0,    0,    0,    0,    0,
                                                                0,    0,    0,    0,    0,    0,    0,    0,
                                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepLast + count));
    const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)), _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
    if (_mm_movemask_epi8(_mm_andnot_si128(isDigit, keep)) != 0) return false;
    // The lanes before the digits become leading zeros; then neighbours are joined into 2-, 4-
    // and 8-digit values (the multiplies are signed 16-bit: 99, 9999 and 10000 all fit).
    const __m128i digits = _mm_and_si128(d, keep);
    const __m128i by2 = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(10)),
                                      _mm_srli_epi16(digits, 8));
    const __m128i by4 = _mm_madd_epi16(by2, _mm_set1_epi32(0x00010064));  // pairs of 16-bit lanes times (100, 1)
    const __m128i by4In16 = _mm_packs_epi32(by4, by4);
    const __m128i by8 = _mm_madd_epi16(by4In16, _mm_set1_epi32(0x00012710));  // times (10000, 1)
    const uint64_t high = static_cast<uint32_t>(_mm_cvtsi128_si32(by8));
    const uint64_t low = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(by8, 4)));
    out = high * 100000000 + low;
    return true;
#else
    uint64_t value = 0;
    for (const char* p = end - count; p != end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
#endif
}

// A decimal cell: white space around it allowed, then one optional '+' (or, for a signed type,
// '-'), then one or more digits, any number of them leading zeros. A value outside T is refused
// like any other bad text. `textBegin` is where the whole text starts: digit runs are read with a
// load of up to 16 bytes before the cell's end.
template <class T>
[[gnu::noinline]] bool parseDecimalCell(std::string_view cell, const char* textBegin, T& out) {
    const std::string_view t = trim(cell);
    const char* p = t.data();
    const char* const end = p + t.size();
    bool negative = false;
    if (p != end && *p == '+') {
        ++p;
    } else if (std::is_signed_v<T> && p != end && *p == '-') {
        negative = true;
        ++p;
    }
    if (p == end) return false;
    uint64_t value = 0;
    if (end - p <= 16 && end - textBegin >= 16) {
        // 16 digits stay below 2^64 and need no overflow check here.
        if (!parseDigits16(end, static_cast<size_t>(end - p), value)) return false;
    } else {
        while (p != end && *p == '0') ++p;
        // digits10 + 1 digits always fit in 64 bits unsigned; more than that is out of range for T.
        if (end - p > std::numeric_limits<T>::digits10 + 1) return false;
        for (; p != end; ++p) {
            const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
            if (digit > 9) return false;
            value = value * 10 + digit;
        }
    }
    using U = std::make_unsigned_t<T>;
    if (value > uint64_t{std::numeric_limits<T>::max()} + (negative ? 1 : 0)) return false;
    out = static_cast<T>(negative ? U{0} - static_cast<U>(value) : static_cast<U>(value));
    return true;
}

// The same rules, with the usual cell (1 to 16 digits and nothing else) read inline; any other
// cell goes to the full rules.
template <class T>
bool parseDecimal(std::string_view cell, const char* textBegin, T& out) {
    const char* const end = cell.data() + cell.size();
    if (cell.size() - 1 < 16 && static_cast<unsigned char>(cell.front() - '0') <= 9 && end - textBegin >= 16) {
        uint64_t value;
        if (parseDigits16(end, cell.size(), value) && value <= std::numeric_limits<T>::max()) [[likely]] {
            out = static_cast<T>(value);
            return true;
        }
    }
    return parseDecimalCell(cell, textBegin, out);
}

uint32_t load32(const char* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// "true" or "false" in any letter case. Setting bit 5 of each byte lowers the ASCII letters, and
// four of them compare as one little-endian word.
bool parseFlag(std::string_view cell, bool& out) {
    const std::string_view t = trim(cell);
    if (t.size() < 4) return false;
    const uint32_t word = load32(t.data()) | 0x20202020u;
    if (t.size() == 4 && word == 0x65757274u) {  // "true"
        out = true;
        return true;
    }
    if (t.size() == 5 && word == 0x736C6166u && (t[4] | 0x20) == 'e') {  // "fals" + "e"
        out = false;
        return true;
    }
    return false;
}

// The scan over the whole text comes in every build of the block scan
// (platform/core/BlockScan.h).

// For each of `blocks` 64-byte blocks from `data`, a mask of its tabs and line feeds (bit k: byte k).
template <class Bytes>
[[gnu::always_inline]] inline void separatorMasks(const char* data, size_t blocks, uint64_t* masks) {
    for (size_t b = 0; b < blocks; ++b, data += 64) masks[b] = Bytes::load(data).eqEither('\t', '\n');
}

void separatorMasksPlain(const char* data, size_t blocks, uint64_t* masks) {
    separatorMasks<platform::blocks::PlainBytes>(data, blocks, masks);
}

#if defined(TAVIMOOR_SIMD_X86)
void separatorMasksSse2(const char* data, size_t blocks, uint64_t* masks) {
    separatorMasks<platform::blocks::Sse2Bytes>(data, blocks, masks);
}

TAVIMOOR_TARGET_AVX2 void separatorMasksAvx2(const char* data, size_t blocks, uint64_t* masks) {
    separatorMasks<platform::blocks::Avx2Bytes>(data, blocks, masks);
}
#endif

using SeparatorMasks = void (*)(const char*, size_t, uint64_t*);

SeparatorMasks separatorMasksHere() {
#if defined(TAVIMOOR_SIMD_X86)
    return platform::HasAvx2() ? separatorMasksAvx2 : separatorMasksSse2;
#else
    return separatorMasksPlain;
#endif
}

// Where a line's first five tabs are; `tabCount` of them are known.
struct LineTabs {
    const char* at[5];
    size_t tabCount = 0;
};

// Calls onLine(begin, end, tabs) for every line of `text` (the text cut at every LF; the last line
// may be empty). Tabs and line feeds are found together, so no byte is looked at twice: the masks
// of a run of blocks first, then the lines they cut.
template <class OnLine>
[[gnu::always_inline]] inline void forEachLine(std::string_view text, OnLine&& onLine) {
    const char* const data = text.data();
    const size_t size = text.size();
    const char* lineStart = data;
    LineTabs tabs;
    auto visit = [&](uint64_t mask, const char* block) __attribute__((always_inline)) {
        for (; mask != 0; mask &= mask - 1) {
            const char* at = block + __builtin_ctzll(mask);
            if (*at == '\t') {
                if (tabs.tabCount < 5) tabs.at[tabs.tabCount++] = at;
            } else {
                onLine(lineStart, at, tabs);
                lineStart = at + 1;
                tabs.tabCount = 0;
            }
        }
    };
    constexpr size_t kRun = 64;  // blocks: 4 KB of text, its masks on the stack
    uint64_t masks[kRun];
    static const SeparatorMasks separatorMasksOf = separatorMasksHere();
    const size_t blocks = size / 64;
    for (size_t first = 0; first < blocks; first += kRun) {
        const size_t n = std::min(kRun, blocks - first);
        const char* run = data + first * 64;
        separatorMasksOf(run, n, masks);
        for (size_t b = 0; b < n; ++b) visit(masks[b], run + b * 64);
    }
    if (const size_t rest = size - blocks * 64; rest != 0) {
        char block[64] = {};
        std::memcpy(block, data + blocks * 64, rest);
        separatorMasksPlain(block, 1, masks);
        visit(masks[0] & ((uint64_t{1} << rest) - 1), data + blocks * 64);
    }
    onLine(lineStart, data + size, tabs);
}

// The entry of one line of five cells or more; `textBegin` is where the whole text starts.
[[gnu::always_inline]] inline void addEntry(BundleVersionDic& dic, const char* textBegin, const char* begin, const char* end,
                                            const LineTabs& tabs) {
    const char* const* t = tabs.at;
    auto cell = [&](size_t k) {
        const char* from = t[k - 1] + 1;
        const char* to = k < 4 ? t[k] : tabs.tabCount > 4 ? t[4] : end;
        return std::string_view(from, static_cast<size_t>(to - from));
    };
    const std::string_view line(begin, static_cast<size_t>(end - begin));
    const std::string_view name(begin, static_cast<size_t>(t[0] - begin));
    const BundleVersionDic::Hint hint = dic.prepare(name);
    const auto hash = platform::Hash128::Parse(trim(cell(1)));
    if (!hash) formatError("bad hash", line);
    uint32_t crc;
    if (!parseDecimal(cell(2), textBegin, crc)) formatError("bad CRC", line);
    bool packaged;
    if (!parseFlag(cell(3), packaged)) formatError("bad flag", line);
    int64_t size;
    if (!parseDecimal(cell(4), textBegin, size)) formatError("bad size", line);
    // Filled in place: a finished entry passed in would be copied through the stack with loads
    // wider than the stores that just wrote it, and such a load waits for them to retire.
    BundleVersionEntry* v = dic.add(name, hint);
    if (!v) formatError("repeated bundle name", line);
    v->Hash = *hash;
    v->CRC = crc;
    v->bLoadFromPackaged = packaged;
    v->Size = size;
}

}  // namespace

BundleVersionDic ParseManifestText(std::string_view body) {
    BundleVersionDic dic;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    // Exact sizes: growing the map while it fills would copy it and rebuild its index.
    const size_t lines = platform::blocks::CountByte(body.data(), body.size(), '\n') + 1;
    dic.reserve(lines, std::min(body.size(), lines * 32));
    bool header = true;
    forEachLine(body, [&](const char* begin, const char* end, const LineTabs& tabs) {
        if (header) {
            header = false;
            return;
        }
        if (tabs.tabCount >= 4) addEntry(dic, body.data(), begin, end, tabs);
    });
    return dic;
}

std::string ManifestText(const BundleVersionDic& dic, std::string_view eol) {
    std::string out = "\xEF\xBB\xBF";
    out.reserve(3 + dic.size() * 96);
    out += kManifestHeader;
    out += eol;
    for (const auto& [name, v] : dic) {
        out += name;
        out += '\t';
        out += v.Hash.ToString();
        out += '\t';
        out += std::to_string(v.CRC);
        out += '\t';
        out += v.bLoadFromPackaged ? "True" : "False";
        out += '\t';
        out += std::to_string(v.Size);
        out += eol;
    }
    return out;
}

}  // namespace tavimoor
