#include "config/TableText.h"

#include <emmintrin.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "content/ResEncoder.h"

namespace tavimoor::table {

void* AllocateBlock(size_t bytes) {
    constexpr size_t kHugePage = size_t(2) << 20;
    if (bytes < kHugePage) {
        void* p = std::malloc(bytes == 0 ? 1 : bytes);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p == nullptr) throw std::bad_alloc();
    // Only advice: without huge pages the block works the same, with more page faults.
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void FreeBlock(void* block) { std::free(block); }

namespace {

char16_t textKey() { return ResEncoder::main.empty() ? u'\0' : ResEncoder::main[0]; }

// Length of the well-formed two- or three-byte sequence at s[i] (no overlong form, no surrogate),
// or 0. These are the sequences an ASCII key maps onto sequences of the same length; everything
// else is left to ResEncoder.
inline size_t shortSequence(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        return i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80 ? 2 : 0;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && i + 2 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        const auto b2 = static_cast<unsigned char>(s[i + 2]);
        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
        if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
        if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogate
        return 3;
    }
    return 0;
}

}  // namespace

namespace {

// Writes into a Buffer through a local pointer: stores through char pointers may alias anything,
// so going through the Buffer would reload it after every byte.
struct Writer {
    Buffer<char>& out;
    char* dst = out.data();
    size_t capacity = out.size();
    size_t w = 0;

    // Room for `k` more bytes (and a sixteen-byte store past them).
    void room(size_t k) {
        if (w + k + 16 > capacity) [[unlikely]]
            grow(k);
    }
    [[gnu::noinline]] void grow(size_t k) {
        out.resizeUninitialized(w);
        out.resizeUninitialized(w + k + 16);
        out.resizeUninitialized(out.capacity());
        dst = out.data();
        capacity = out.size();
    }
    void store16(__m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + w), v); }
    // Stores the first `count` bytes of the block without its CRs (bits of `crs`).
    void storeWithoutCr(__m128i v, unsigned crs, size_t count) {
        if (crs == 0) {
            store16(v);
            w += count;
            return;
        }
        // The pieces between CRs, each stored sixteen bytes wide; the next store overwrites what
        // one wrote past its piece.
        alignas(16) char block[32];
        _mm_store_si128(reinterpret_cast<__m128i*>(block), v);
        size_t from = 0;
        for (; crs != 0; crs &= crs - 1) {
            const auto at = static_cast<size_t>(__builtin_ctz(crs));
            store16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + from)));
            w += at - from;
            from = at + 1;
        }
        store16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + from)));
        w += count - from;
    }
    void put(const char* bytes, size_t n) {
        room(n);
        std::memcpy(dst + w, bytes, n);
        w += n;
    }
    void putWithoutCr(const char* bytes, size_t n) {
        room(n);
        for (const char* end = bytes + n; bytes != end;) {
            const char* cr = static_cast<const char*>(std::memchr(bytes, '\r', static_cast<size_t>(end - bytes)));
            const char* stop = cr != nullptr ? cr : end;
            std::memcpy(dst + w, bytes, static_cast<size_t>(stop - bytes));
            w += static_cast<size_t>(stop - bytes);
            bytes = cr != nullptr ? cr + 1 : end;
        }
    }
};

}  // namespace

void CopyText(std::string_view stored, bool unscramble, Buffer<char>& out) {
    const char16_t key = unscramble ? textKey() : u'\0';
    if (key >= 0x80) {
        // A key outside ASCII changes the length of ASCII characters: the general path.
        const std::string plain = ResEncoder::DecodeTxt(stored);
        out.resizeUninitialized(plain.size() + 16);
        Writer o{out};
        o.putWithoutCr(plain.data(), plain.size());
        out.resizeUninitialized(o.w);
        return;
    }
    const char* s = stored.data();
    const size_t n = stored.size();
    // ASCII keeps its length; the slack covers the sixteen-byte stores at the end.
    out.resizeUninitialized(n + 64);
    Writer o{out};
    size_t i = 0;
    const __m128i vkey = _mm_set1_epi8(static_cast<char>(key));
    const __m128i vcr = _mm_set1_epi8('\r');
    const auto k = static_cast<unsigned char>(key);
    while (i < n) {
        // Sixty-four bytes of ASCII without a CR: the key applies byte by byte.
        for (; i + 64 <= n; i += 64) {
            const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
            const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
            const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(r0, r1), _mm_or_si128(r2, r3))) != 0) break;
            const __m128i p0 = _mm_xor_si128(r0, vkey), p1 = _mm_xor_si128(r1, vkey);
            const __m128i p2 = _mm_xor_si128(r2, vkey), p3 = _mm_xor_si128(r3, vkey);
            const __m128i anyCr = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(p0, vcr), _mm_cmpeq_epi8(p1, vcr)),
                                               _mm_or_si128(_mm_cmpeq_epi8(p2, vcr), _mm_cmpeq_epi8(p3, vcr)));
            if (_mm_movemask_epi8(anyCr) != 0) break;
            o.room(64);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o.dst + o.w), p0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o.dst + o.w + 16), p1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o.dst + o.w + 32), p2);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o.dst + o.w + 48), p3);
            o.w += 64;
        }
        // Sixteen bytes at a time: the ASCII bytes at the front of the block take the key; the
        // write position moves past them only.
        size_t ascii = 16;
        for (int blocks = 0; blocks < 4 && i + 16 <= n && ascii == 16; ++blocks) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(raw));
            ascii = high == 0 ? 16 : static_cast<size_t>(__builtin_ctz(high));
            const __m128i plain = _mm_xor_si128(raw, vkey);
            const unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(plain, vcr))) &
                                 (ascii == 16 ? 0xFFFFu : (1u << ascii) - 1);
            o.room(16);
            o.storeWithoutCr(plain, crs, ascii);
            i += ascii;
        }
        if (ascii == 16 && i + 16 <= n) continue;
        if (i >= n) break;
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            // The last bytes of the text, fewer than sixteen.
            const char c = static_cast<char>(b ^ key);
            if (c != '\r') {
                o.room(1);
                o.dst[o.w++] = c;
            }
            ++i;
            continue;
        }
        if (!unscramble) {
            // Copied as it is, up to the next ASCII byte.
            size_t j = i + 1;
            while (j < n && static_cast<unsigned char>(s[j]) >= 0x80) ++j;
            o.put(s + i, j - i);
            i = j;
            continue;
        }
        if (shortSequence(stored, i) != 0) {
            // The key only touches the low seven bits of the code point: the lead byte keeps its
            // bits, the last continuation byte takes the key's low six bits, the one before (or the
            // lead of a two-byte sequence) its seventh bit. Runs of such characters stay here.
            size_t len;
            while (i < n && (len = shortSequence(stored, i)) != 0) {
                o.room(4);
                char* d = o.dst + o.w;
                d[0] = s[i];
                d[1] = s[i + 1];
                d[2] = s[i + 2 < n ? i + 2 : i + 1];
                d[len - 1] = static_cast<char>(static_cast<unsigned char>(s[i + len - 1]) ^ (k & 0x3F));
                d[len - 2] = static_cast<char>(static_cast<unsigned char>(s[i + len - 2]) ^ (k >> 6));
                o.w += len;
                i += len;
            }
            continue;
        }
        // Four-byte and malformed sequences: up to the next ASCII byte, which always starts a code
        // point of its own, so the pieces decode as the whole would.
        size_t j = i + 1;
        while (j < n && static_cast<unsigned char>(s[j]) >= 0x80) ++j;
        const std::string piece = ResEncoder::DecodeTxt(stored.substr(i, j - i));
        o.putWithoutCr(piece.data(), piece.size());
        i = j;
    }
    out.resizeUninitialized(o.w);
}

namespace {

// The state of one cut. Cells are written through a raw pointer: the caller makes room for a whole
// chunk before it (at most 65 cells: 64 separators and the cell that opens a row).
struct Cutter {
    Cut& cut;
    uint32_t* cells;
    size_t count = 0;
    uint32_t line = 1;
    uint32_t lineStart = 0;
    bool rowOpen = false;

    void makeRoom() {
        if (count + 65 <= cut.cellStarts.capacity()) return;
        cut.cellStarts.resizeUninitialized(count);
        cut.cellStarts.reserve(cut.cellStarts.capacity() * 2 + 65);
        cells = cut.cellStarts.data();
    }
    void openRow() {
        cut.rowFirstCell.push_back(static_cast<uint32_t>(count));
        cells[count++] = lineStart;
        rowOpen = true;
    }
    void tabAt(uint32_t p) {
        if (!rowOpen) openRow();
        cells[count++] = p + 1;
    }
    void lineFeedAt(uint32_t p) {
        if (rowOpen || p > lineStart) {
            if (!rowOpen) openRow();
            cut.rowEnds.push_back(p);
            rowOpen = false;
        } else {
            // A line feed follows, so this empty piece is not the last one.
            cut.emptyLines.push_back(line);
        }
        ++line;
        lineStart = p + 1;
    }
};

}  // namespace

namespace {

[[gnu::always_inline]] inline bool cutInto(std::string_view text, Cut& cut) {
    const char* d = text.data();
    const auto n = static_cast<uint32_t>(text.size());
    // Most tables hold cells of a few bytes; the reserve costs only address space where it is unused.
    cut.cellStarts.reserve(n / 4 + 65);
    cut.rowEnds.reserve(n / 64 + 1);
    cut.rowFirstCell.reserve(n / 64 + 2);
    Cutter c{cut, cut.cellStarts.data()};

    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    // Sixty-four bytes at a time: one bit mask of tabs and one of line feeds.
    auto maskOf = [](const __m128i* v, __m128i byte) __attribute__((always_inline)) {
        uint64_t m = 0;
        for (int k = 0; k < 4; ++k)
            m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[k], byte)))) << (16 * k);
        return m;
    };
    uint32_t i = 0;
    for (; i + 64 <= n; i += 64) {
        __m128i v[4];
        for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i) + k);
        if (maskOf(v, cr) != 0) {
            cut = Cut{};
            return false;
        }
        uint64_t tabs = maskOf(v, tab);
        const uint64_t lineFeeds = maskOf(v, lf);
        if ((tabs | lineFeeds) == 0) continue;
        c.makeRoom();
        if (lineFeeds == 0) {
            // Most chunks: cells of the row already open (or opened here).
            if (!c.rowOpen) c.openRow();
            uint32_t* cells = c.cells;
            size_t k = c.count;
            for (; tabs != 0; tabs &= tabs - 1) cells[k++] = i + static_cast<uint32_t>(__builtin_ctzll(tabs)) + 1;
            c.count = k;
            continue;
        }
        for (uint64_t all = tabs | lineFeeds; all != 0; all &= all - 1) {
            const auto bit = static_cast<uint32_t>(__builtin_ctzll(all));
            if ((lineFeeds >> bit) & 1) {
                c.lineFeedAt(i + bit);
            } else {
                c.tabAt(i + bit);
            }
        }
    }
    c.makeRoom();
    for (; i < n; ++i) {
        if (d[i] == '\r') {
            cut = Cut{};
            return false;
        }
        if (d[i] == '\t') c.tabAt(i);
        if (d[i] == '\n') c.lineFeedAt(i);
    }
    // The last piece: a row when it holds anything; after a final line feed it is empty and silent.
    if (c.rowOpen || n > c.lineStart) {
        if (!c.rowOpen) c.openRow();
        cut.rowEnds.push_back(n);
    }
    cut.cellStarts.resizeUninitialized(c.count);
    cut.rowFirstCell.push_back(static_cast<uint32_t>(c.count));
    return true;
}

// The same code built for processors with BMI1 (a bit scan and clearing the lowest bit in one
// instruction each), which most x86-64 processors in use have.
__attribute__((target("bmi"))) bool cutBmi(std::string_view text, Cut& cut) { return cutInto(text, cut); }

bool cutBase(std::string_view text, Cut& cut) { return cutInto(text, cut); }

const bool hasBmi = __builtin_cpu_supports("bmi");

}  // namespace

bool CutText(std::string_view text, Cut& cut) {
    if (text.size() >= std::numeric_limits<uint32_t>::max())
        throw std::runtime_error("a table of " + std::to_string(text.size()) + " bytes is larger than 4 GiB");
    cut = Cut{};
    return hasBmi ? cutBmi(text, cut) : cutBase(text, cut);
}

}  // namespace tavimoor::table
