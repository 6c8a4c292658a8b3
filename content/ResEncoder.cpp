#include "content/ResEncoder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace tavimoor {

std::u16string ResEncoder::main;
uint64_t ResEncoder::maingame = 0;

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s[i], advancing i. Malformed or truncated sequences give U+FFFD and
// consume one byte, so decoding always makes progress.
char32_t nextCodePoint(std::string_view s, size_t& i) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
    if (len == 0 || b0 > 0xF4 || i + len > s.size()) {
        ++i;
        return kReplacement;
    }
    char32_t cp = b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms and encoded surrogates are malformed too.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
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
}

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        char32_t cp = nextCodePoint(s, i);
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
    }
    return out;
}

}  // namespace

void ResEncoder::Configure(std::string_view textKeyUtf8, uint64_t bundlePrefixLength) {
    std::u16string key = utf8ToUtf16(textKeyUtf8);
    if (!key.empty() && key[0] >= 0x400)
        throw std::runtime_error("text key must start with a character below U+0400");
    main = std::move(key);
    maingame = bundlePrefixLength;
}

// No key configured scrambles with the code 0, which leaves every text as it is.
char16_t ResEncoder::keyCode() { return main.empty() ? u'\0' : main[0]; }

std::string ResEncoder::EncodeTxt(std::string_view s) {
    const char16_t key = keyCode();
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        // ASCII stays ASCII under a key below 0x80: the common case, byte for byte.
        if (key < 0x80 && static_cast<unsigned char>(s[i]) < 0x80) {
            out += static_cast<char>(s[i] ^ key);
            ++i;
            continue;
        }
        char32_t cp = nextCodePoint(s, i);
        if (cp < 0x10000) {
            appendUtf8(out, cp ^ key);
        } else {
            // Both surrogates are combined with the key; they stay in their own 1024-unit blocks.
            char32_t v = cp - 0x10000;
            char32_t hi = (0xD800 + (v >> 10)) ^ key;
            char32_t lo = (0xDC00 + (v & 0x3FF)) ^ key;
            appendUtf8(out, 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00));
        }
    }
    return out;
}

void ResEncoder::EncodeBundle(const std::filesystem::path& directory) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.is_regular_file() && entry.path().extension() == ".ab") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    if (fs::is_regular_file(directory / "AssetBundles")) files.push_back(directory / "AssetBundles");

    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + file.string());
        if (bytes.size() < maingame)
            throw std::runtime_error(file.string() + " is shorter than the bundle prefix of " +
                                     std::to_string(maingame) + " bytes");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(maingame));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace tavimoor
