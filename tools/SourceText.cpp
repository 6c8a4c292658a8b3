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

// The code point of the well-formed sequence of n bytes at s[i].
char32_t codePointAt(std::string_view s, size_t i, size_t n) {
    const auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
    switch (n) {
        case 1: return b(0);
        case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
        case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

// C0, DEL and C1: they would cut or garble a line of the name tables.
bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

// Characters that show nothing themselves but change how the rest of a name is shown: the
// direction marks, embeddings, overrides and isolates (a name with U+202E reads backwards from
// there on, so "cat\u202Egnp.exe" shows as "catexe.png"), the line and paragraph separators, and
// the zero-width space, word joiner, invisible operators and byte-order mark. The zero-width
// joiners stay allowed: some scripts and emoji need them.
bool isInvisible(char32_t cp) {
    return cp == 0x061C || cp == 0x200B || cp == 0x200E || cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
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
        const char32_t cp = n == 0 ? 0 : codePointAt(name, i, n);
        // Written as its number, so that the message itself is not turned around.
        if (n != 0 && isInvisible(cp)) {
            char code[12];
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(cp));
            out += code;
            i += n;
            continue;
        }
        if (n == 0 || isControl(cp)) {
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
        if (c == '\\') out += '\\';
        out.append(name, i, n);
        i += n;
    }
    return out;
}

std::string NameProblem(std::string_view name) {
    if (FirstInvalidUtf8(name) != std::string_view::npos) return "is not UTF-8";
    for (size_t i = 0, n; i < name.size(); i += n) {
        n = sequenceAt(name, i);
        const char32_t cp = codePointAt(name, i, n);
        if (isControl(cp)) return "holds a control character";
        if (isInvisible(cp)) return "holds an invisible character that changes how the name reads";
    }
    return {};
}

}  // namespace tavimoor::tools
