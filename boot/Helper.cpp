#include "boot/Helper.h"

#include <emmintrin.h>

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
// answers false to stop the walk; so does scanBlocks.
template <class Matches, class Visit>
[[gnu::always_inline]] inline bool scanBlocks(const char* data, size_t size, Matches matches, Visit visit) {
    auto mask16 = [&](size_t at) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(matches(chunk))));
    };
    auto mask64 = [&](size_t at) { return mask16(at) | (mask16(at + 16) << 16) | (mask16(at + 32) << 32) | (mask16(at + 48) << 48); };
    size_t i = 0;
    for (; i + 64 <= size; i += 64)
        if (uint64_t mask = mask64(i); mask != 0 && !visit(mask, i)) return false;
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

namespace {

[[gnu::always_inline]] inline void splitInto(std::string_view s, char separator, std::vector<std::string_view>& out) {
    // The pieces are gathered in a local block through a local pointer and appended to `out` in
    // runs: a store through the vector reloads its end and capacity after every piece. There is
    // room for a whole scan block (at most 64 pieces) whenever one is cut.
    constexpr size_t kBlock = 128;
    union Pieces {
        Pieces() {}  // left unset: only what is written is read
        std::string_view at[kBlock];
    } pieces;
    std::string_view* const first = pieces.at;
    std::string_view* w = first;
    const char* data = s.data();
    const char* start = data;
    const __m128i sep = _mm_set1_epi8(separator);
    scanBlocks(
        data, s.size(), [&](__m128i chunk) { return _mm_cmpeq_epi8(chunk, sep); },
        [&](uint64_t mask, size_t base) __attribute__((always_inline)) {
            if (w > first + (kBlock - 64)) [[unlikely]] {
                out.insert(out.end(), first, w);
                w = first;
            }
            const char* block = data + base;
            std::string_view* p = w;
            const char* from = start;
            do {
                const char* at = block + __builtin_ctzll(mask);
                *p++ = std::string_view(from, static_cast<size_t>(at - from));
                from = at + 1;
                mask &= mask - 1;
            } while (mask != 0);
            w = p;
            start = from;
            return true;
        });
    *w++ = std::string_view(start, static_cast<size_t>(data + s.size() - start));
    out.insert(out.end(), first, w);
}

// The same code built for processors with BMI1 (a bit scan and clearing the lowest bit in one
// instruction each), which most x86-64 processors in use have.
__attribute__((target("bmi"))) void splitBmi(std::string_view s, char separator, std::vector<std::string_view>& out) {
    splitInto(s, separator, out);
}

void splitBase(std::string_view s, char separator, std::vector<std::string_view>& out) { splitInto(s, separator, out); }

const bool hasBmi = __builtin_cpu_supports("bmi");

}  // namespace

void Helper::Split(std::string_view s, char separator, std::vector<std::string_view>& out) {
    if (hasBmi) {
        splitBmi(s, separator, out);
    } else {
        splitBase(s, separator, out);
    }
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
    const bool whole = scanBlocks(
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

std::vector<std::string_view> Helper::GetCells(std::string_view s) {
    std::vector<std::string_view> cells;
    Split(s, '\t', cells);
    return cells;
}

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
