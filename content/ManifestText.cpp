#include "content/ManifestText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include <emmintrin.h>

namespace tavimoor {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

[[noreturn]] void formatError(const char* what, std::string_view line) {
    throw ManifestFormatError(std::string("bundle manifest: ") + what + " in line \"" + std::string(line) + "\"");
}

template <class T>
T parseNumber(std::string_view cell, const char* what, std::string_view line) {
    std::string_view t = trim(cell);
    // from_chars takes no '+' sign; a decimal text may carry one.
    if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
    T value{};
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) formatError(what, line);
    return value;
}

bool equalsIgnoringCase(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != lower[i]) return false;  // ASCII letters only: "true", "false"
    return true;
}

bool parseBool(std::string_view cell, std::string_view line) {
    const std::string_view t = trim(cell);
    if (equalsIgnoringCase(t, "true")) return true;
    if (equalsIgnoringCase(t, "false")) return false;
    formatError("bad flag", line);
}

// The first five tab-separated cells of a line; answers how many there are (at most five). The
// tabs are found sixteen bytes at a time: lines are short, and a call per cell would cost more
// than the scan.
size_t firstCells(std::string_view line, std::string_view (&cells)[5]) {
    const char* data = line.data();
    const size_t size = line.size();
    size_t n = 0, start = 0, i = 0;
    const __m128i tab = _mm_set1_epi8('\t');
    for (; i + 16 <= size; i += 16) {
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)), tab)));
        while (mask != 0) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            cells[n++] = line.substr(start, at - start);
            if (n == 5) return n;
            start = at + 1;
            mask &= mask - 1;
        }
    }
    for (; i < size; ++i) {
        if (data[i] != '\t') continue;
        cells[n++] = line.substr(start, i - start);
        if (n == 5) return n;
        start = i + 1;
    }
    cells[n++] = line.substr(start);
    return n;
}

}  // namespace

BundleVersionDic ParseManifestText(std::string_view body) {
    BundleVersionDic dic;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    // Exact sizes: fresh memory costs a page fault per page touched, which is most of the cost
    // of building a large map.
    size_t lines = 0;
    for (const char* p = body.data(); !body.empty() && (p = static_cast<const char*>(std::memchr(p, '\n', body.data() + body.size() - p))); ++p)
        ++lines;
    dic.reserve(lines + 1, std::min(body.size(), (lines + 1) * 32));
    bool header = true;
    size_t pos = 0;
    while (pos <= body.size()) {
        const void* lf = std::memchr(body.data() + pos, '\n', body.size() - pos);
        const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - body.data()) : body.size();
        const std::string_view line = body.substr(pos, end - pos);
        pos = end + 1;
        if (header) {
            header = false;
            continue;
        }
        std::string_view cells[5];
        if (firstCells(line, cells) < 5) continue;
        auto hash = platform::Hash128::Parse(trim(cells[1]));
        if (!hash) formatError("bad hash", line);
        BundleVersionEntry v;
        v.Hash = *hash;
        v.CRC = parseNumber<uint32_t>(cells[2], "bad CRC", line);
        v.bLoadFromPackaged = parseBool(cells[3], line);
        v.Size = parseNumber<int64_t>(cells[4], "bad size", line);
        if (!dic.insert(std::string(cells[0]), v)) formatError("repeated bundle name", line);
    }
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
