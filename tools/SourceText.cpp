/*
 * Checks and escapes byte strings by stepping through them one UTF-8 sequence at a time.
 * sequenceAt decides what is well formed; FirstInvalidUtf8 and Printable advance by the length it
 * returns, and NameProblem relies on FirstInvalidUtf8 before it looks for control characters. Code
 * points are not decoded: control characters are recognised by their bytes.
 */
#include "tools/SourceText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tavimoor::tools {

namespace {

// Length of the well-formed sequence at s[i], 0 when there is none (RFC 3629, table 3-7 of the
// Unicode standard).
size_t sequenceAt(std::string_view s, size_t i) {
    // No bounds check here: i must be below s.size(), and each branch tests the remaining length
    // before it reads past the lead byte.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    const size_t left = s.size() - i;
    const auto cont = [&](size_t k) { return (b(k) & 0xC0) == 0x80; };
    // C0 and C1 could only start overlong forms, so two-byte leads begin at C2. A stray
    // continuation byte such as 0x80 matches no branch and gets 0.
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
        if (c == 0xED && b(1) > 0x9F) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && b(1) > 0x8F) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

size_t FirstInvalidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        // Eight ASCII bytes at a time: large text assets are mostly ASCII.
        if (text.size() - i >= 8) {
            uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            // ASCII bytes have a clear top bit, so one mask tests eight of them in any byte order.
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const size_t n = sequenceAt(text, i);
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

std::string Printable(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const size_t n = sequenceAt(name, i);
        const auto c = static_cast<unsigned char>(name[i]);
        // C1 controls are the two-byte sequences C2 80 .. C2 9F.
        const bool control = n == 1 ? (c < 0x20 || c == 0x7F)
                                    : n == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0;
        if (n == 0 || control) {
            // An invalid byte is escaped alone and scanning resumes right after it: FF 41 gives
            // \xffA, while the valid control C2 85 gives \xc2\x85.
            for (size_t k = 0; k < (n == 0 ? 1 : n); ++k) {
                const auto byte = static_cast<unsigned char>(name[i + k]);
                if (byte == '\t') out += "\\t";
                else if (byte == '\n') out += "\\n";
                else if (byte == '\r') out += "\\r";
                else {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
                    out += hex;
                }
            }
            i += n == 0 ? 1 : n;
            continue;
        }
        // Doubled, so that a backslash followed by n in a name differs from an escaped line feed.
        if (c == '\\') out += '\\';
        out.append(name, i, n);
        i += n;
    }
    return out;
}

std::string NameProblem(std::string_view name) {
    if (FirstInvalidUtf8(name) != std::string_view::npos) return "is not UTF-8";
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Reading name[i + 1] relies on the UTF-8 check above: in valid text C2 is always a lead
        // byte with a second byte after it.
        if (c < 0x20 || c == 0x7F || (c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0))
            return "holds a control character";
    }
    return {};
}

}  // namespace tavimoor::tools
