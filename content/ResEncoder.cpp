#include "content/ResEncoder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "content/Unscramble.h"

namespace tavimoor {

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

ResEncoder::ResEncoder(const Settings& settings) : prefix_(settings.bundlePrefixLength) {
    const std::u16string key = utf8ToUtf16(settings.textKey);
    if (!key.empty() && key[0] >= 0x400) throw std::runtime_error("text key must start with a character below U+0400");
    key_ = key.empty() ? u'\0' : key[0];
}

namespace {

// The exact way: the code point at s[i] scrambled and appended, i moved past it.
void scrambleCodePoint(std::string_view s, size_t& i, char16_t key, std::string& out) {
    // ASCII stays ASCII under a key below 0x80: the common case, byte for byte.
    if (key < 0x80 && static_cast<unsigned char>(s[i]) < 0x80) {
        out += static_cast<char>(s[i] ^ key);
        ++i;
        return;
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

std::string scrambleExact(std::string_view s, char16_t key) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) scrambleCodePoint(s, i, key, out);
    return out;
}

// The fast way for a key below 0x80, a block of 64 bytes at a time. A block that is not plainly
// well-formed goes the exact way, from the start of the sequence the block before left open to the
// first place after the block where the blocks may take over again. The first and the last block
// are read from a copy with the two bytes before it and zeroes after it. The text is made in
// place: a block keeps its length, and only the exact way may make the text longer.
template <class D>
[[gnu::always_inline]] inline std::string scrambleFast(std::string_view s, char16_t key) {
    const char* const d = s.data();
    const size_t n = s.size();
    const typename D::Consts consts = D::consts(unscramble::KeysOf(key));
    std::string out(n + 64, '\0');
    size_t w = 0;
    alignas(64) char padded[2 + 64];
    alignas(64) char tail[64];
    typename D::Bytes block;
    for (size_t i = 0; i < n;) {
        if (w + 64 > out.size()) out.resize(std::max(out.size() * 2, w + 64));
        size_t count = 64;
        bool ok;
        if (i >= 2 && i + 64 <= n) [[likely]] {
            ok = D::decode(d + i, consts, block);
            if (ok) block.store(out.data() + w);
        } else {
            count = std::min<size_t>(n - i, 64);
            std::memset(padded, 0, sizeof padded);
            if (i >= 1) padded[1] = d[i - 1];
            if (i >= 2) padded[0] = d[i - 2];
            std::memcpy(padded + 2, d + i, count);
            ok = D::decode(padded + 2, consts, block);
            if (ok) {
                block.store(tail);
                std::memcpy(out.data() + w, tail, count);
            }
        }
        if (ok) [[likely]] {
            w += count;
            i += count;
            continue;
        }
        // Back to the start of a sequence the block before left open: its bytes go again.
        size_t from = i;
        if (i >= 1 && static_cast<unsigned char>(d[i - 1]) >= 0xC0) {
            from = i - 1;
        } else if (i >= 2 && static_cast<unsigned char>(d[i - 2]) >= 0xE0) {
            from = i - 2;
        }
        w -= i - from;
        out.resize(w);
        size_t j = from;
        while (j < n && (j < i + count || !unscramble::Resumable(d, j))) scrambleCodePoint(s, j, key, out);
        w = out.size();
        out.resize(w + n - std::min(n, j) + 64);
        i = j;
    }
    out.resize(w);
    return out;
}

std::string scramblePlain(std::string_view s, char16_t key) { return scrambleFast<unscramble::Plain>(s, key); }

#if defined(TAVIMOOR_SIMD_X86)
std::string scrambleSse2(std::string_view s, char16_t key) { return scrambleFast<unscramble::Sse2>(s, key); }
__attribute__((target("avx2,bmi,popcnt"))) std::string scrambleAvx2(std::string_view s, char16_t key) {
    return scrambleFast<unscramble::Avx2>(s, key);
}
#endif

std::string scrambleBlocks(std::string_view s, char16_t key, platform::blocks::Build build) {
#if defined(TAVIMOOR_SIMD_X86)
    if (build == platform::blocks::Build::Avx2) return scrambleAvx2(s, key);
    if (build == platform::blocks::Build::Sse2) return scrambleSse2(s, key);
#endif
    return scramblePlain(s, key);
}

}  // namespace

namespace {

std::string scramble(std::string_view s, char16_t key, platform::blocks::Build build) {
    // A key outside ASCII changes the length of ASCII characters: only the exact way takes it.
    if (key >= 0x80) return scrambleExact(s, key);
    return scrambleBlocks(s, key, build);
}

platform::blocks::Build widest() {
    static const platform::blocks::Build build = platform::blocks::Widest();
    return build;
}

}  // namespace

std::string ResEncoder::EncodeTxt(std::string_view s) const { return scramble(s, key_, widest()); }

std::string ResEncoder::EncodeTxt(std::string_view s, platform::blocks::Build build) const { return scramble(s, key_, build); }

std::string ResEncoder::Scramble(std::string_view s, char16_t keyCode) { return scramble(s, keyCode, widest()); }

void ResEncoder::EncodeBundle(const std::filesystem::path& directory) const {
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
        if (bytes.size() < prefix_)
            throw std::runtime_error(file.string() + " is shorter than the bundle prefix of " +
                                     std::to_string(prefix_) + " bytes");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(prefix_));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace tavimoor
