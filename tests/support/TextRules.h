#pragma once
// The plain rules the fast text paths must follow, written out byte by byte for the tests to check
// them against: the scrambling of a text and the cut of a table into rows and cells.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavimoor::test {

// The scrambling rule: the text read as UTF-8 (a byte that does not start a well-formed sequence
// reads as U+FFFD and is passed), every UTF-16 code unit XOR-ed with `key`, written back as UTF-8.
// Well-formed sequences follow the Unicode table of byte ranges, so no overlong form, no
// surrogate, nothing above U+10FFFF.
inline std::string ScrambleByRule(std::string_view s, char16_t key) {
    std::u16string units;
    for (size_t i = 0; i < s.size();) {
        const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
        const unsigned lead = b(0);
        size_t length = 0;
        unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
        if (lead < 0x80) length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) length = 3, lo = 0xA0;
        else if (lead == 0xED) length = 3, hi = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) length = 4, lo = 0x90;
        else if (lead == 0xF4) length = 4, hi = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
        bool ok = length != 0 && i + length <= s.size();
        for (size_t k = 1; ok && k < length; ++k) ok = k == 1 ? (b(1) >= lo && b(1) <= hi) : (b(k) >= 0x80 && b(k) <= 0xBF);
        if (!ok) {
            units += u'\uFFFD';
            ++i;
            continue;
        }
        char32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (b(k) & 0x3F);
        if (cp >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
        i += length;
    }
    std::string out;
    const auto put = [&](char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    for (size_t k = 0; k < units.size(); ++k) {
        const char16_t u = units[k] ^ key;
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units.size()) {
            const char16_t v = units[k + 1] ^ key;
            put(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(v) - 0xDC00));
            ++k;
        } else {
            put(u);
        }
    }
    return out;
}

using Rows = std::vector<std::vector<std::string>>;

// The table rule: every CR left out, lines at LF, cells at tab, empty lines skipped. The 1-based
// numbers of the empty lines go to `emptyLines`, the piece after a final line feed not counted.
inline Rows CutByRule(std::string_view text, std::vector<uint32_t>& emptyLines) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') lines.emplace_back();
        else lines.back() += c;
    }
    Rows rows;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            if (i + 1 != lines.size()) emptyLines.push_back(static_cast<uint32_t>(i + 1));
            continue;
        }
        rows.emplace_back(1);
        for (char c : lines[i]) {
            if (c == '\t') rows.back().emplace_back();
            else rows.back().back() += c;
        }
    }
    return rows;
}

}  // namespace tavimoor::test
