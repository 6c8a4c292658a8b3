#include "boot/Helper.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/Device.h"
#include "platform/Object.h"
#include "config/LocalizedText.h"

namespace tavimoor {

namespace fs = std::filesystem;

void Helper::SaveFile(const std::string& path, std::string_view data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write file " + path + ": " + std::strerror(errno));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write file " + path);
}

std::string Helper::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read file " + path + ": " + std::strerror(errno));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

// '*' is any run of characters, '?' one character (one byte of UTF-8 is not one character, so '?'
// takes a whole UTF-8 sequence).
size_t charLength(unsigned char c) { return c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }

bool matches(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            n += charLength(static_cast<unsigned char>(name[n]));
            ++p;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++n;
            ++p;
        } else if (starP != std::string_view::npos) {
            p = starP;
            starN += charLength(static_cast<unsigned char>(name[starN]));
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

std::vector<std::string> Helper::GetFiles(const std::string& path, std::string_view searchPattern) {
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) throw std::runtime_error("cannot list directory " + path + ": " + ec.message());
    std::vector<std::string> result;
    std::string prefix = path;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    for (const auto& entry : it) {
        if (!entry.is_regular_file()) continue;
        std::string name = entry.path().filename().string();
        if (matches(name, searchPattern)) result.push_back(prefix + name);
    }
    return result;
}

namespace {

// Walks a text in blocks and hands every block's match mask to `visit(mask, base)` (bit k set: the
// byte at base + k matches), in order: 64 bytes at a time, then one last 64-byte block that ends
// at the end of the text, with the bytes already seen masked off. Texts under 64 bytes go 16 at a
// time the same way; only texts under 16 bytes are copied into a padded block first. `visit`
// answers false to stop the walk; so does scanBlocks. With `Sparse` (matches are rare, as line
// ends are), a 64-byte block is first tested as a whole, and its mask made only when it matches.
template <bool Sparse, class Matches, class Visit>
[[gnu::always_inline]] inline bool scanBlocks(const char* data, size_t size, Matches matches, Visit visit) {
    auto match16 = [&](size_t at) { return matches(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at))); };
    auto bits = [](__m128i m) { return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))); };
    auto mask16 = [&](size_t at) { return bits(match16(at)); };
    auto mask64 = [&](size_t at) { return mask16(at) | (mask16(at + 16) << 16) | (mask16(at + 32) << 32) | (mask16(at + 48) << 48); };
    size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        const __m128i m0 = match16(i), m1 = match16(i + 16), m2 = match16(i + 32), m3 = match16(i + 48);
        if constexpr (Sparse) {
            if (bits(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) == 0) continue;
        }
        const uint64_t mask = bits(m0) | (bits(m1) << 16) | (bits(m2) << 32) | (bits(m3) << 48);
        if (mask != 0 && !visit(mask, i)) return false;
    }
    if (i == size) return true;
    if (size >= 64) {
        // One block for the rest: the last 64 bytes, the ones already seen masked off.
        const size_t at = size - 64;
        const uint64_t mask = mask64(at) >> (i - at) << (i - at);
        return mask == 0 || visit(mask, at);
    }
    for (; i + 16 <= size; i += 16)
        if (uint64_t mask = mask16(i); mask != 0 && !visit(mask, i)) return false;
    if (i == size) return true;
    if (size >= 16) {
        const size_t at = size - 16;
        const uint64_t mask = mask16(at) >> (i - at) << (i - at);
        return mask == 0 || visit(mask, at);
    }
    // Under 16 bytes: the text is copied into a zeroed block first, and the padding masked off.
    alignas(16) char block[16] = {};
    std::memcpy(block, data, size);
    const __m128i chunk = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    const uint64_t mask = static_cast<unsigned>(_mm_movemask_epi8(matches(chunk))) & ((1u << size) - 1);
    return mask == 0 || visit(mask, 0);
}

}  // namespace

TextPieces::TextPieces(TextPieces&& other) noexcept { *this = std::move(other); }

TextPieces& TextPieces::operator=(TextPieces&& other) noexcept {
    if (this == &other) return *this;
    if (other.heap_) {
        heap_ = std::move(other.heap_);
        ends_ = other.ends_;
        capacity_ = other.capacity_;
    } else {
        heap_.reset();
        if (other.size_ != 0) std::memcpy(inline_, other.inline_, (other.size_ + 1) * sizeof(uint32_t));
        ends_ = inline_;
        capacity_ = kInline;
    }
    text_ = other.text_;
    size_ = other.size_;
    other.ends_ = other.inline_;
    other.size_ = 0;
    other.capacity_ = kInline;
    return *this;
}

void TextPieces::grow(size_t used, size_t more) {
    const size_t capacity = std::max(capacity_ * 2, used + more);
    // Raw storage: offsets are written before they are read, so nothing is filled in first.
    std::unique_ptr<uint32_t, FreeHeap> grown(static_cast<uint32_t*>(::operator new(capacity * sizeof(uint32_t))));
    std::memcpy(grown.get(), ends_, used * sizeof(uint32_t));
    heap_ = std::move(grown);
    ends_ = heap_.get();
    capacity_ = capacity;
}

namespace {

// The index of the lowest set bit; anything at all for 0 (the caller never uses that answer). As
// TZCNT this runs as BSF on processors without BMI1, which gives the same for every other mask;
// the compiler's own scan would test for 0 first.
[[gnu::always_inline]] inline uint32_t trailingZeros(uint64_t mask) {
    uint64_t index;
    asm("tzcnt %1, %0" : "=r"(index) : "r"(mask));
    return static_cast<uint32_t>(index);
}

}  // namespace

struct PieceCutter {
    // Cuts `s` into `out`, which is empty. Each block's first eight separator offsets are written
    // whether the block has that many or not, and the count of real ones decides how far the end
    // moves: a loop that stops at the block's last separator misjudges its exit on most blocks of
    // a table, and that costs more than the spare stores. The spares are never read.
    [[gnu::always_inline]] static void cut(std::string_view s, char separator, TextPieces& out) {
        if (s.size() >= uint64_t{1} << 32) throw std::length_error("a text of 4 GiB or more cannot be cut");
        out.text_ = s.data();
        uint32_t* w = out.ends_;
        uint32_t* limit = out.ends_ + out.capacity_;
        *w++ = UINT32_MAX;  // the end of the piece before the first, so that it starts at 0
        const __m128i sep = _mm_set1_epi8(separator);
        scanBlocks<false>(
            s.data(), s.size(), [&](__m128i chunk) { return _mm_cmpeq_epi8(chunk, sep); },
            [&](uint64_t mask, size_t base) __attribute__((always_inline)) {
                const size_t count = static_cast<size_t>(std::popcount(mask));
                if (static_cast<size_t>(limit - w) < count + 9) [[unlikely]] {  // the spares and the last end
                    const size_t used = static_cast<size_t>(w - out.ends_);
                    out.grow(used, count + 9);
                    w = out.ends_ + used;
                    limit = out.ends_ + out.capacity_;
                }
                const uint32_t at = static_cast<uint32_t>(base);
#pragma GCC unroll 8
                for (size_t k = 0; k < 8; ++k) {
                    w[k] = at + trailingZeros(mask);
                    mask &= mask - 1;
                }
                for (size_t k = 8; k < count; ++k) {
                    w[k] = at + static_cast<uint32_t>(__builtin_ctzll(mask));
                    mask &= mask - 1;
                }
                w += count;
                return true;
            });
        *w++ = static_cast<uint32_t>(s.size());
        out.size_ = static_cast<size_t>(w - out.ends_) - 1;
    }
};

namespace {

// The same code built for processors with BMI1 and POPCNT (a bit scan, clearing the lowest bit and
// a bit count in one instruction each), which most x86-64 processors in use have.
__attribute__((target("bmi,popcnt"))) void cutFast(std::string_view s, char separator, TextPieces& out) {
    PieceCutter::cut(s, separator, out);
}

void cutBase(std::string_view s, char separator, TextPieces& out) { PieceCutter::cut(s, separator, out); }

const bool hasBmi = __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");

}  // namespace

TextPieces Helper::Split(std::string_view s, char separator) {
    TextPieces pieces;
    if (hasBmi) {
        cutFast(s, separator, pieces);
    } else {
        cutBase(s, separator, pieces);
    }
    return pieces;
}

void Helper::Split(std::string_view s, char separator, std::vector<std::string_view>& out) {
    const TextPieces pieces = Split(s, separator);
    out.insert(out.end(), pieces.begin(), pieces.end());
}

namespace {

// Cuts at line feeds, taking a carriage return right before a line feed off its line. Answers
// false, with `out` unspecified, at the first carriage return that is not followed by a line feed:
// only then do the lines differ from pieces of the text.
[[gnu::always_inline]] inline bool splitCrlfInto(std::string_view s, std::vector<std::string_view>& out) {
    const char* data = s.data();
    const size_t size = s.size();
    size_t start = 0;
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const bool whole = scanBlocks<true>(
        data, size, [&](__m128i chunk) { return _mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)); },
        [&](uint64_t mask, size_t base) __attribute__((always_inline)) {
            do {
                const size_t at = base + static_cast<size_t>(__builtin_ctzll(mask));
                if (data[at] == '\n') {
                    const size_t end = (at > start && data[at - 1] == '\r') ? at - 1 : at;
                    out.emplace_back(data + start, end - start);
                    start = at + 1;
                } else if (at + 1 >= size || data[at + 1] != '\n') {
                    return false;  // a CR must end its line
                }
                mask &= mask - 1;
            } while (mask != 0);
            return true;
        });
    if (!whole) return false;
    out.emplace_back(data + start, size - start);
    return true;
}

__attribute__((target("bmi"))) bool splitCrlfBmi(std::string_view s, std::vector<std::string_view>& out) {
    return splitCrlfInto(s, out);
}

bool splitCrlfBase(std::string_view s, std::vector<std::string_view>& out) { return splitCrlfInto(s, out); }

bool splitCrlfLines(std::string_view s, std::vector<std::string_view>& out) {
    return hasBmi ? splitCrlfBmi(s, out) : splitCrlfBase(s, out);
}

}  // namespace

TextLines Helper::GetLines(std::string_view s) {
    TextLines lines;
    lines.items.reserve(s.size() / 64 + 1);
    if (splitCrlfLines(s, lines.items)) return lines;

    // A carriage return inside a line: the lines are cut from a copy without any.
    lines.items.clear();
    lines.storage.reserve(s.size());
    for (size_t from = 0; from < s.size();) {
        const void* cr = std::memchr(s.data() + from, '\r', s.size() - from);
        const size_t to = cr ? static_cast<size_t>(static_cast<const char*>(cr) - s.data()) : s.size();
        lines.storage.append(s.data() + from, to - from);
        from = to + 1;
    }
    Split(lines.storage, '\n', lines.items);
    return lines;
}

TextPieces Helper::GetCells(std::string_view s) { return Split(s, '\t'); }

int32_t Helper::Parse(std::string_view s) {
    if (s.empty()) return 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    std::string_view t = s.substr(b, e - b);
    // from_chars takes one '-' but no '+': a '+' is taken off here, and may not be followed by '-'.
    const bool plus = !t.empty() && t[0] == '+';
    if (plus) t.remove_prefix(1);
    int32_t value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || (plus && t[0] == '-'))
        throw std::runtime_error("Input string was not in a correct format: \"" + std::string(s) + "\"");
    return value;
}

namespace {

void appendTwoDigits(std::string& out, int64_t v) {
    if (v < 10) out += '0';
    out += std::to_string(v);
}

}  // namespace

std::string Helper::TimeShow1(int32_t seconds) {
    if (seconds < daySeconds) return TimeShow1(seconds, {});
    // The day word comes from the scripts' text function, or from the configuration manager's table
    // in the editor preview; without either the text cannot be made (LocalizedText throws).
    return TimeShow1(seconds, LocalizedText(std::string(kDayWordId)));
}

std::string Helper::TimeShow1(int32_t seconds, std::string_view dayWord) {
    int64_t s = seconds < 0 ? 0 : seconds;
    int64_t days = s / daySeconds;
    int64_t rest = s % daySeconds;
    int64_t hours = rest / hourSeconds;
    int64_t minutes = (rest - hours * hourSeconds) / minuteSeconds;
    int64_t secs = (rest - hours * hourSeconds) % minuteSeconds;
    std::string out;
    if (s >= daySeconds) {
        out += std::to_string(days);
        out += dayWord;
        out += ' ';
    }
    if (s >= hourSeconds) {
        appendTwoDigits(out, hours);
        out += ':';
    }
    appendTwoDigits(out, minutes);
    out += ':';
    appendTwoDigits(out, secs);
    return out;
}

int64_t Helper::UptimeSecondsFromCounter(int32_t milliseconds) {
    int64_t t = milliseconds;
    if (t < 0) t = 2147483647LL - t;
    return t / 1000;
}

int64_t Helper::GetSystemUptimeInSecond() { return UptimeSecondsFromCounter(platform::Device::uptimeMilliseconds()); }

bool Helper::IsNull(const platform::Object* o) { return !platform::IsAlive(o); }

}  // namespace tavimoor
