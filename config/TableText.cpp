#include "config/TableText.h"

#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "content/ResEncoder.h"
#include "content/Unscramble.h"
#include "platform/core/BlockScan.h"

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

// How the pass treats the text: cut where it lies (a CR ends the pass), copied, or copied and
// unscrambled. The copies leave the CRs out of the rows (see copyBlock).
enum class Mode { Cut, Copy, Decode };

constexpr size_t kBlock = 64;
// Blocks between two checks for room: the checks stay out of the loop over blocks.
constexpr size_t kRun = 64;
// Room past the end of the text for the widest stores of a block.
constexpr size_t kTextSlack = 2 * kBlock;
// Room in the cells for one block: at most one cell per byte, and the stores putCells makes past
// the last one.
constexpr size_t kCellsPerBlock = kBlock + 16;

// Where the pass writes. The loop keeps it in a local that the rare out-of-line steps take and give
// back by value: a store through a char pointer may alias anything whose address is taken, and the
// state would then be reloaded after every store.
struct Out {
    char* dst;
    size_t w;  // bytes of text made; in Mode::Cut, bytes of the text passed
    uint32_t* cells;
    size_t count;
    uint32_t* rowEnds;
    uint32_t* rowFirstCell;
    size_t rows;
    uint32_t lineStart;  // where the line being read starts in the text
    uint64_t crBefore;   // 1 when the last byte of the text so far is a CR that stays
};

// The sinks behind Out, touched only when a block grows, a line is empty or the pass ends.
struct Sinks {
    Buffer<char>* text;  // nullptr in Mode::Cut
    Rows& rows;
    std::vector<uint32_t>& emptyLines;
    // For one part of a text passed in parts side by side (see passInParts): where the part starts
    // in the text, and the flag that says a part gave up. The parts share the text, sized for all
    // of them beforehand; each has rows and empty lines of its own.
    size_t at = 0;
    std::atomic<bool>* gaveUp = nullptr;

    bool inPart() const { return gaveUp != nullptr; }
};

// Makes room for `blocks` more blocks, or for `bytes` more bytes of text and as many cells and rows.
[[gnu::noinline]] Out makeRoom(Out o, Sinks& sinks, size_t blocks, size_t bytes) {
    Rows& rows = sinks.rows;
    const auto grow = [](auto& buffer, size_t used, size_t needed) {
        if (used + needed <= buffer.capacity()) return;
        buffer.resizeUninitialized(used);  // what the reserve keeps
        buffer.reserve(std::max(buffer.capacity() * 2, used + needed));
    };
    // A part never gets here for its text: it writes as many bytes as it reads, and the text was
    // sized for the whole before the parts began.
    if (sinks.text != nullptr) {
        if (o.w + bytes + blocks * kBlock + kTextSlack >= std::numeric_limits<uint32_t>::max())
            throw std::runtime_error("a table text of " + std::to_string(o.w + bytes) + " bytes is larger than 4 GiB");
        grow(*sinks.text, o.w, bytes + blocks * kBlock + kTextSlack);
        o.dst = sinks.text->data();
    }
    grow(rows.cellStarts, o.count, bytes + blocks * kCellsPerBlock);
    grow(rows.rowEnds, o.rows, bytes + blocks * kBlock);
    grow(rows.rowFirstCell, o.rows + 1, bytes + blocks * kBlock + 1);
    o.cells = rows.cellStarts.data();
    o.rowEnds = rows.rowEnds.data();
    o.rowFirstCell = rows.rowFirstCell.data();
    return o;
}

bool hasRoom(const Out& o, const Sinks& sinks, size_t blocks) {
    const Rows& rows = sinks.rows;
    return (sinks.text == nullptr || o.w + blocks * kBlock + kTextSlack <= sinks.text->capacity()) &&
           o.count + blocks * kCellsPerBlock <= rows.cellStarts.capacity() && o.rows + blocks * kBlock + 1 <= rows.rowEnds.capacity() &&
           o.rows + blocks * kBlock + 2 <= rows.rowFirstCell.capacity();
}

// Rows are opened ahead: the cell a line's row starts with is stored when the line before it ends,
// like the cell after a tab, so that a block stores the cells of all its separators in one go.
// Row `rows` is the open one; rowFirstCell[rows] is its first cell.
//
// A line feed at `p` whose cell is cells[at], its line ending at `end` (before a CR that stays in
// the text, else at `p`): it ends the open row, or, when the line is empty, the open row moves to
// the next line and the cell stored for the empty line goes.
[[gnu::always_inline]] inline void lineFeed(Out& o, Sinks& sinks, uint32_t end, uint32_t p, size_t at) {
    if (end == o.lineStart) [[unlikely]] {
        sinks.emptyLines.push_back(static_cast<uint32_t>(o.rows + sinks.emptyLines.size() + 1));
        std::memmove(o.cells + at - 1, o.cells + at, (o.count - at) * sizeof(uint32_t));
        --o.count;
    } else {
        o.rowEnds[o.rows] = end;
        o.rowFirstCell[++o.rows] = static_cast<uint32_t>(at);
    }
    o.lineStart = p + 1;
}

// Takes the bits of `crs` out of `m`: the bits above each move down by one.
inline uint64_t withoutCrs(uint64_t m, uint64_t crs) {
    for (; crs != 0; crs = (crs & (crs - 1)) >> 1) {
        const uint64_t below = (crs & (0 - crs)) - 1;
        m = (m & below) | ((m >> 1) & ~below);
    }
    return m;
}

#if defined(TAVIMOOR_SIMD_X86)
// Stores sixteen bytes at `dst` without the bytes at the bits of `crs` (of the low sixteen); gives
// the number kept. One CR is dropped by blending the piece with itself moved down by one byte; more
// go byte by byte.
inline size_t storePieceWithoutCrs(char* dst, __m128i v, unsigned crs) {
    if ((crs & (crs - 1)) != 0) {
        alignas(16) char piece[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(piece), v);
        size_t kept = 0;
        for (unsigned b = 0; b < 16; ++b)
            if (((crs >> b) & 1) == 0) dst[kept++] = piece[b];
        return kept;
    }
    const int at = __builtin_ctz(crs | 0x10000);  // 16: none
    const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i before = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(at)), iota);
    const __m128i moved = _mm_srli_si128(v, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(_mm_and_si128(before, v), _mm_andnot_si128(before, moved)));
    return crs == 0 ? 16 : 15;
}
#endif

using unscramble::Keys;
using unscramble::KeysOf;
namespace blocks = platform::blocks;

// The bytes of a block that matter to the cut, one bit per byte.
struct Marks {
    uint64_t separators;  // tabs and line feeds
    uint64_t lineFeeds;
    uint64_t crs;
};

// The bits of every byte value, as the positions of its set bits followed by zeroes.
struct BitPositions {
    uint8_t of[256][8];
};

constexpr BitPositions makeBitPositions() {
    BitPositions t{};
    for (int v = 0; v < 256; ++v) {
        int k = 0;
        for (int b = 0; b < 8; ++b)
            if ((v >> b) & 1) t.of[v][k++] = static_cast<uint8_t>(b);
    }
    return t;
}

constexpr BitPositions kBitPositions = makeBitPositions();

// putCells of the SSE2 and AVX2 builds stores a cell for every bit of `m`, starting at `first` + the bit. A byte
// of the mask at a time, its cells are looked up and stored eight wide whatever their number: no
// loop whose length the processor cannot predict, no chain of bit scans. Stores past the last cell
// are overwritten by the next byte or lie past the end. The place of the next store is a count,
// not a lookup, so that it does not wait for a load.

// ---- Plain C++: every processor ---------------------------------------------------------------

struct PlainBlock : blocks::PlainBytes {
    using Consts = unscramble::Plain::Consts;
    static Consts consts(Keys k) { return unscramble::Plain::consts(k); }
    static PlainBlock load(const char* src) { return {blocks::PlainBytes::load(src)}; }
    static bool decode(const char* src, const Consts& k, PlainBlock& out) { return unscramble::Plain::decode(src, k, out); }

    Marks marks() const {
        const blocks::EitherAndFirst m = eqEitherAndFirst('\n', '\t');
        return {m.either, m.first, eq('\r')};
    }
    static uint64_t lowBit(uint64_t m) { return static_cast<uint64_t>(std::countr_zero(m)); }
    static size_t popcount(uint64_t m) { return static_cast<size_t>(std::popcount(m)); }
    static void putCells(uint32_t* c, uint64_t m, uint32_t first) {
        for (; m != 0; m &= m - 1) *c++ = first + static_cast<uint32_t>(std::countr_zero(m));
    }
    void storeWithoutOneCr(char* dst, uint64_t crs) const { storeWithoutCrs(dst, crs); }
    void storeWithoutCrs(char* dst, uint64_t crs) const {
        char bytes[64];
        store(bytes);
        for (int b = 0; b < 64; ++b)
            if (((crs >> b) & 1) == 0) *dst++ = bytes[b];
    }
};

#if defined(TAVIMOOR_SIMD_X86)

// ---- Sixteen bytes at a time: every x86-64 processor -------------------------------------------

struct Sse2Block : blocks::Sse2Bytes {
    using Consts = unscramble::Sse2::Consts;
    static Consts consts(Keys k) { return unscramble::Sse2::consts(k); }
    [[gnu::always_inline]] static Sse2Block load(const char* src) { return {blocks::Sse2Bytes::load(src)}; }
    [[gnu::always_inline]] static bool decode(const char* src, const Consts& k, Sse2Block& out) {
        return unscramble::Sse2::decode(src, k, out);
    }

    Marks marks() const {
        const blocks::EitherAndFirst m = eqEitherAndFirst('\n', '\t');
        return {m.either, m.first, eq('\r')};
    }
    static uint64_t lowBit(uint64_t m) { return static_cast<uint64_t>(__builtin_ctzll(m | (uint64_t(1) << 63))); }
    // Without the POPCNT instruction the compiler calls a library function for a count of bits.
    static size_t popcount(uint64_t m) {
        m -= (m >> 1) & 0x5555555555555555;
        m = (m & 0x3333333333333333) + ((m >> 2) & 0x3333333333333333);
        m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0F;
        return static_cast<size_t>((m * 0x0101010101010101) >> 56);
    }
    static void putCells(uint32_t* c, uint64_t m, uint32_t first) {
        const __m128i zero = _mm_setzero_si128();
        __m128i base = _mm_set1_epi32(static_cast<int>(first));
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            const auto byte = static_cast<unsigned>(m >> (8 * k)) & 0xFF;
            const __m128i wide = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kBitPositions.of[byte])), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c), _mm_add_epi32(_mm_unpacklo_epi16(wide, zero), base));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c) + 1, _mm_add_epi32(_mm_unpackhi_epi16(wide, zero), base));
            c += popcount(byte);
            base = _mm_add_epi32(base, _mm_set1_epi32(8));
        }
    }
    // Stores the block without its CRs, of which there is at most one.
    void storeWithoutOneCr(char* dst, uint64_t crs) const { storeWithoutCrs(dst, crs); }
    void storeWithoutCrs(char* dst, uint64_t crs) const {
        for (int q = 0; q < 4; ++q) dst += storePieceWithoutCrs(dst, v[q], static_cast<unsigned>(crs >> (16 * q)) & 0xFFFF);
    }
};

// ---- Thirty-two bytes at a time: processors with AVX2 ------------------------------------------

#define TAVIMOOR_AVX2 __attribute__((target("avx2,bmi,popcnt")))

struct Avx2Block : blocks::Avx2Bytes {
    using Consts = unscramble::Avx2::Consts;
    TAVIMOOR_AVX2 static Consts consts(Keys k) { return unscramble::Avx2::consts(k); }
    TAVIMOOR_AVX2 static Avx2Block load(const char* src) { return {blocks::Avx2Bytes::load(src)}; }
    TAVIMOOR_AVX2 static bool decode(const char* src, const Consts& k, Avx2Block& out) { return unscramble::Avx2::decode(src, k, out); }

    TAVIMOOR_AVX2 Marks marks() const {
        const blocks::EitherAndFirst m = eqEitherAndFirst('\n', '\t');
        return {m.either, m.first, eq('\r')};
    }
    TAVIMOOR_AVX2 static uint64_t lowBit(uint64_t m) { return _tzcnt_u64(m); }
    TAVIMOOR_AVX2 static size_t popcount(uint64_t m) { return static_cast<size_t>(__builtin_popcountll(m)); }
    TAVIMOOR_AVX2 static void putCells(uint32_t* c, uint64_t m, uint32_t first) {
        __m256i base = _mm256_set1_epi32(static_cast<int>(first));
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            const auto byte = static_cast<unsigned>(m >> (8 * k)) & 0xFF;
            const __m256i wide = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kBitPositions.of[byte])));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(c), _mm256_add_epi32(wide, base));
            c += __builtin_popcount(byte);
            base = _mm256_add_epi32(base, _mm256_set1_epi32(8));
        }
    }
    // Stores the block without its CRs, of which there is at most one: the bytes from the CR on are
    // taken from the block moved down by one byte. Without a CR nothing is taken from there, and
    // the block costs no branch either way.
    TAVIMOOR_AVX2 void storeWithoutOneCr(char* dst, uint64_t crs) const {
        const __m256i at = _mm256_set1_epi8(static_cast<char>(_tzcnt_u64(crs) - 1));  // 63: none
        const __m256i iota = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                              24, 25, 26, 27, 28, 29, 30, 31);
        const __m256i moved0 = _mm256_alignr_epi8(_mm256_permute2x128_si256(v[0], v[1], 0x21), v[0], 1);
        const __m256i moved1 = _mm256_alignr_epi8(_mm256_permute2x128_si256(v[1], v[1], 0x81), v[1], 1);
        const __m256i from0 = _mm256_cmpgt_epi8(iota, at);
        const __m256i from1 = _mm256_cmpgt_epi8(_mm256_add_epi8(iota, _mm256_set1_epi8(32)), at);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_blendv_epi8(v[0], moved0, from0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst) + 1, _mm256_blendv_epi8(v[1], moved1, from1));
    }
    TAVIMOOR_AVX2 void storeWithoutCrs(char* dst, uint64_t crs) const {
        const __m128i pieces[4] = {_mm256_castsi256_si128(v[0]), _mm256_extracti128_si256(v[0], 1), _mm256_castsi256_si128(v[1]),
                                   _mm256_extracti128_si256(v[1], 1)};
        for (int q = 0; q < 4; ++q) dst += storePieceWithoutCrs(dst, pieces[q], static_cast<unsigned>(crs >> (16 * q)) & 0xFFFF);
    }
};

#endif  // TAVIMOOR_SIMD_X86

// ---- The exact way, for what the blocks cannot take --------------------------------------------

struct Exact {
    Out o;
    size_t resume;
    bool loneCr;  // with kKeepCrLf: stopped at a CR that is not followed by a line feed
};

// Unscrambles `s` from `from` code point by code point, as ResEncoder::DecodeTxt does, up to `until`
// and on to the next place where the fast pass may take over. Runs of non-ASCII bytes go to
// ResEncoder whole: the ASCII byte after a run always starts a code point, so the pieces decode as
// the whole text would, and they hold no CR or separator (a key below 0x80 keeps code points
// above 0x7F above it). With `keepCrLf` a CR before a line feed stays, as in the fast pass.
[[gnu::noinline]] Exact exactStretch(Out o, Sinks& sinks, std::string_view s, size_t from, size_t until, uint8_t key, bool keepCrLf) {
    size_t j = from;
    while (j < s.size() && (j < until || !unscramble::Resumable(s.data(), j))) {
        const auto b = static_cast<unsigned char>(s[j]);
        if (b < 0x80) {
            const char c = static_cast<char>(b ^ key);
            ++j;
            if (c == '\r') {
                if (!keepCrLf) continue;
                if (j == s.size() || static_cast<char>(s[j] ^ key) != '\n') return {o, j, true};
            }
            o = makeRoom(o, sinks, 1, 1);
            if (c == '\t') o.cells[o.count++] = static_cast<uint32_t>(o.w) + 1;
            if (c == '\n') {
                o.cells[o.count++] = static_cast<uint32_t>(o.w) + 1;
                const bool afterCr = o.w > 0 && o.dst[o.w - 1] == '\r' && keepCrLf;
                lineFeed(o, sinks, static_cast<uint32_t>(o.w) - (afterCr ? 1 : 0), static_cast<uint32_t>(o.w), o.count - 1);
            }
            o.dst[o.w++] = c;
            continue;
        }
        size_t end = j + 1;
        while (end < s.size() && static_cast<unsigned char>(s[end]) >= 0x80) ++end;
        const std::string piece = ResEncoder::Scramble(s.substr(j, end - j), key);
        o = makeRoom(o, sinks, 1, piece.size());
        std::memcpy(o.dst + o.w, piece.data(), piece.size());
        o.w += piece.size();
        j = end;
    }
    o.crBefore = keepCrLf && o.w > 0 && o.dst[o.w - 1] == '\r' ? 1 : 0;
    return {o, j, false};
}

// ---- The pass --------------------------------------------------------------------------------

Out startPass(Sinks& sinks, size_t n) {
    Rows& rows = sinks.rows;
    rows.cellStarts.clear();
    rows.rowFirstCell.clear();
    rows.rowEnds.clear();
    sinks.emptyLines.clear();
    // Most tables hold cells of a few bytes and rows of dozens; what a reserve does not use costs
    // only address space.
    rows.cellStarts.reserve(n / 4 + kRun * kCellsPerBlock);
    rows.rowFirstCell.reserve(n / 64 + kRun * kBlock + 1);
    rows.rowEnds.reserve(n / 64 + kRun * kBlock);
    Out o{};
    o.w = sinks.at;
    o.lineStart = static_cast<uint32_t>(sinks.at);
    o = makeRoom(o, sinks, 1, 0);
    // The first row is open from the start.
    o.rowFirstCell[0] = 0;
    o.cells[o.count++] = static_cast<uint32_t>(sinks.at);
    return o;
}

void finishPass(Out o, Sinks& sinks) {
    Rows& rows = sinks.rows;
    // The last piece is a row when it holds anything; after a final line feed it is empty and
    // silent, and its cell goes.
    if (o.w == o.lineStart) {
        --o.count;
    } else {
        o.rowEnds[o.rows] = static_cast<uint32_t>(o.w);
        o.rowFirstCell[++o.rows] = static_cast<uint32_t>(o.count);
    }
    rows.cellStarts.resizeUninitialized(o.count);
    rows.rowEnds.resizeUninitialized(o.rows);
    rows.rowFirstCell.resizeUninitialized(o.rows + 1);
    if (sinks.text != nullptr && !sinks.inPart()) sinks.text->resizeUninitialized(o.w);
}

// What the first half of the pass leaves of a block for the second: its separators and line feeds
// as its bytes lie in the text, the line feeds after a CR that stays, and where the block's first
// byte went in the text.
struct Marked {
    uint64_t separators;
    uint64_t lineFeeds;
    uint64_t afterCr;
    uint32_t base;
    uint32_t first;  // its first cell, set by the second half
};

// Stopped: a part gave up because another one did.
enum class Step { Done, Exact, Cr, LoneCr, Stopped };

// The first half for one block of `count` bytes (64 unless it is the last) at `src`, src[-2] and
// src[-1] being the two bytes before it: the text, stored at `to` (in Mode::Cut, nowhere), and the
// marks. `nextIsLineFeed`: the byte after the block is a line feed.
//
// With kKeepCrLf the text keeps the CR of every CR LF, which costs nothing: the cut ends each line
// before it, so no cell holds it, and the bytes keep their places. A CR anywhere else ends this
// way of reading the table (the pass starts again taking every CR out).
template <class Block, Mode kMode, bool kKeepCrLf>
[[gnu::always_inline]] inline Step copyBlock(Out& o, char* to, const char* src, size_t count, bool nextIsLineFeed,
                                             const typename Block::Consts& consts, Marked& marked) {
    Block plain;
    if constexpr (kMode == Mode::Decode) {
        if (!Block::decode(src, consts, plain)) [[unlikely]]
            return Step::Exact;
    } else {
        plain = Block::load(src);
    }
    Marks m = plain.marks();
    if (count < kBlock) [[unlikely]] {
        const uint64_t valid = (uint64_t(1) << count) - 1;
        m = {m.separators & valid, m.lineFeeds & valid, m.crs & valid};
    }
    marked.base = static_cast<uint32_t>(o.w);
    marked.afterCr = 0;
    if constexpr (kMode == Mode::Cut) {
        if (m.crs != 0) return Step::Cr;
    } else if constexpr (kKeepCrLf) {
        const uint64_t crLf = m.crs & ((m.lineFeeds >> 1) | (uint64_t(nextIsLineFeed) << 63));
        if (crLf != m.crs) [[unlikely]]
            return Step::LoneCr;
        plain.store(to);
        marked.afterCr = m.lineFeeds & ((m.crs << 1) | o.crBefore);
        o.crBefore = m.crs >> 63;
    } else {
        // Every CR goes: the bits past one move down by one, to where their bytes land in the text.
        if ((m.crs & (m.crs - 1)) == 0) [[likely]] {
            plain.storeWithoutOneCr(to, m.crs);
            const uint64_t below = (m.crs & (0 - m.crs)) - 1;  // all bits without a CR
            m.separators = (m.separators & below) | ((m.separators >> 1) & ~below);
            m.lineFeeds = (m.lineFeeds & below) | ((m.lineFeeds >> 1) & ~below);
        } else {
            plain.storeWithoutCrs(to, m.crs);
            m.separators = withoutCrs(m.separators, m.crs);
            m.lineFeeds = withoutCrs(m.lineFeeds, m.crs);
        }
        o.w -= Block::popcount(m.crs);
    }
    marked.separators = m.separators;
    marked.lineFeeds = m.lineFeeds;
    o.w += count;
    return Step::Done;
}

// The second half for the blocks of a run: first the cells of all of them, then the rows of the
// blocks that hold a line feed. Most blocks hold none, and a table's rows are longer than a block,
// so both loops run without a branch the processor cannot predict.
template <class Block>
[[gnu::always_inline]] inline void cutBlocks(Out& o, Sinks& sinks, Marked* marked, size_t blocks) {
    uint8_t withLineFeed[kRun];
    size_t lineFeedBlocks = 0;
    for (size_t b = 0; b < blocks; ++b) {
        Marked& m = marked[b];
        m.first = static_cast<uint32_t>(o.count);
        Block::putCells(o.cells + o.count, m.separators, m.base + 1);
        o.count += Block::popcount(m.separators);
        withLineFeed[lineFeedBlocks] = static_cast<uint8_t>(b);
        lineFeedBlocks += m.lineFeeds != 0;
    }
    size_t gone = 0;  // cells of empty lines taken out
    for (size_t k = 0; k < lineFeedBlocks; ++k) {
        const Marked& m = marked[withLineFeed[k]];
        for (uint64_t lf = m.lineFeeds; lf != 0; lf &= lf - 1) {
            const uint64_t lowest = lf & (0 - lf);
            const size_t at = m.first + Block::popcount(m.separators & (lowest - 1)) - gone;
            const uint32_t p = m.base + static_cast<uint32_t>(Block::lowBit(lf));
            const size_t before = o.count;
            lineFeed(o, sinks, p - ((m.afterCr & lowest) != 0 ? 1 : 0), p, at);
            gone += before - o.count;
        }
    }
}

// The whole pass over `s`, a run of blocks at a time: first the text and the marks of every block
// of the run, then their cells and rows. Apart, each half keeps few values live, and the blocks of
// a half do not wait for each other. Step::Cr in Mode::Cut at a CR, Step::LoneCr with kKeepCrLf at
// a CR without a line feed after it; else Step::Done. A part of a text passed in parts gives up
// (Step::Exact) where the exact way would have to take over, and stops (Step::Stopped) as soon as
// it sees that another part gave up.
template <class Block, Mode kMode, bool kKeepCrLf>
[[gnu::always_inline]] inline Step pass(std::string_view s, Keys keys, Sinks& sinks) {
    const char* const d = s.data();
    const size_t n = s.size();
    const typename Block::Consts consts = Block::consts(keys);
    // A line feed as stored.
    const char storedLineFeed = static_cast<char>('\n' ^ keys.ascii);
    Out o = startPass(sinks, n);
    // The first and the last block are read from a copy with room around it: the two bytes before
    // the text read as ASCII, the bytes past it as zeroes. Their text goes through `tail`, so that
    // nothing is written past the end of the text, where the next part of a text may be writing.
    alignas(64) char padded[2 + 2 * kBlock];
    alignas(64) char tail[kBlock + kTextSlack];
    Marked marked[kRun];
    size_t i = 0;
    for (bool last = false; !last;) {
        if (sinks.inPart() && sinks.gaveUp->load(std::memory_order_relaxed)) return Step::Stopped;
        // Room for the blocks this run can take, and no more: near the end, asking for a whole run
        // would grow blocks that were sized for the text.
        const size_t ahead = std::min(kRun, (n - i) / kBlock + 1);
        if (!hasRoom(o, sinks, ahead)) o = makeRoom(o, sinks, ahead, 0);
        Step done = Step::Done;
        size_t count = kBlock;
        size_t blocks = 0;
        if (i >= 2 && i + kBlock <= n) [[likely]] {
            const size_t run = std::min(kRun, (n - i) / kBlock);
            for (; blocks < run; ++blocks) {
                const bool nextIsLineFeed = i + kBlock < n && d[i + kBlock] == storedLineFeed;
                done = copyBlock<Block, kMode, kKeepCrLf>(o, o.dst + o.w, d + i, kBlock, nextIsLineFeed, consts, marked[blocks]);
                if (done != Step::Done) break;
                i += kBlock;
            }
        } else {
            count = std::min(n - i, kBlock);
            std::memset(padded, 0, sizeof padded);
            if (i >= 1) padded[1] = d[i - 1];
            if (i >= 2) padded[0] = d[i - 2];
            std::memcpy(padded + 2, d + i, count);
            const bool nextIsLineFeed = i + kBlock < n && d[i + kBlock] == storedLineFeed;
            const size_t from = o.w;
            done = copyBlock<Block, kMode, kKeepCrLf>(o, tail, padded + 2, count, nextIsLineFeed, consts, marked[0]);
            if constexpr (kMode != Mode::Cut) {
                if (done == Step::Done) std::memcpy(o.dst + from, tail, o.w - from);
            }
            if (done == Step::Done) {
                blocks = 1;
                i += count;
                last = count < kBlock;
            }
        }
        if (done == Step::Cr || done == Step::LoneCr) return done;
        cutBlocks<Block>(o, sinks, marked, blocks);
        if (done == Step::Exact) {
            if (sinks.inPart()) return Step::Exact;
            // Back to the start of a sequence the block before left open: its bytes go again.
            size_t from = i;
            if (i >= 1 && static_cast<unsigned char>(d[i - 1]) >= 0xC0) {
                from = i - 1;
            } else if (i >= 2 && static_cast<unsigned char>(d[i - 2]) >= 0xE0) {
                from = i - 2;
            }
            o.w -= i - from;
            const Exact e = exactStretch(o, sinks, s, from, i + count, keys.ascii, kKeepCrLf);
            if (e.loneCr) return Step::LoneCr;
            o = e.o;
            i = e.resume;
            last = i >= n;
        }
    }
    finishPass(o, sinks);
    return Step::Done;
}

// A table saved with CR LF line ends keeps its CRs where they are; any other CR makes the pass
// start again and take them all out (not in a part: its CRs are left to a pass over the whole).
template <class Block, Mode kMode>
[[gnu::always_inline]] inline Step passAny(std::string_view s, Keys keys, Sinks& sinks) {
    if constexpr (kMode == Mode::Cut) {
        return pass<Block, kMode, false>(s, keys, sinks);
    } else {
        const Step step = pass<Block, kMode, true>(s, keys, sinks);
        if (step == Step::Done || sinks.inPart()) return step;
        pass<Block, kMode, false>(s, keys, sinks);
        return Step::Done;
    }
}

template <Mode kMode>
__attribute__((flatten)) Step passPlain(std::string_view s, Keys keys, Sinks& sinks) {
    return passAny<PlainBlock, kMode>(s, keys, sinks);
}

#if defined(TAVIMOOR_SIMD_X86)
template <Mode kMode>
TAVIMOOR_AVX2 __attribute__((flatten)) Step passAvx2(std::string_view s, Keys keys, Sinks& sinks) {
    return passAny<Avx2Block, kMode>(s, keys, sinks);
}

template <Mode kMode>
__attribute__((flatten)) Step passSse2(std::string_view s, Keys keys, Sinks& sinks) {
    return passAny<Sse2Block, kMode>(s, keys, sinks);
}
#endif

template <Mode kMode>
Step runPass(blocks::Build build, std::string_view s, Keys keys, Sinks& sinks) {
#if defined(TAVIMOOR_SIMD_X86)
    if (build == blocks::Build::Avx2) return passAvx2<kMode>(s, keys, sinks);
    if (build == blocks::Build::Sse2) return passSse2<kMode>(s, keys, sinks);
#endif
    return passPlain<kMode>(s, keys, sinks);
}

// ---- Parts side by side -----------------------------------------------------------------------

// A large table is cut in parts, one pass on its own thread for each: it is read at start-up, while
// the other processors of the device have little to do. A part is at least kPartBytes long: a
// thread costs tens of microseconds to start. Only half the processors this process may run on
// take a part, and none besides the caller's below four: on a two-core device the other core
// belongs to the game's own frame and the system, and the caller cuts the whole table itself.
constexpr size_t kPartBytes = size_t(4) << 20;
constexpr size_t kMostParts = 4;
constexpr size_t kFewestProcessorsForParts = 4;

size_t usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

size_t partsFor(size_t bytes) {
    if (bytes < 2 * kPartBytes) return 1;
    const size_t processors = usableProcessors();
    if (processors < kFewestProcessorsForParts) return 1;
    return std::min({bytes / kPartBytes, processors / 2, kMostParts});
}

// Passes `s` as up to `parts` parts side by side, each from a line start to the next part's, into
// one stretch of rows each. Every part writes its text in place (a part writes as many bytes as it
// reads) and its rows with offsets into the whole text. Gives Step::Done, or the step of the part
// that gave up, with the cut to be made again by a pass over the whole: a lone CR, text for the
// exact way, or in Mode::Cut any CR.
template <Mode kMode>
Step passInParts(blocks::Build build, std::string_view s, Keys keys, Buffer<char>* text, Cut& cut, size_t parts) {
    const char storedLineFeed = static_cast<char>('\n' ^ keys.ascii);
    std::vector<size_t> starts{0};
    for (size_t k = 1; k < parts; ++k) {
        const size_t from = std::max(starts.back(), s.size() / parts * k);
        const void* hit = std::memchr(s.data() + from, storedLineFeed, s.size() - from);
        if (hit == nullptr) break;
        const size_t start = static_cast<size_t>(static_cast<const char*>(hit) - s.data()) + 1;
        if (start == s.size()) break;
        starts.push_back(start);
    }
    const size_t count = starts.size();
    if (count < 2) return Step::Stopped;
    starts.push_back(s.size());

    cut.parts.resize(count);
    std::vector<std::vector<uint32_t>> emptyLines(count - 1);  // those of the first part go to the cut
    std::vector<Step> steps(count, Step::Stopped);
    std::vector<std::exception_ptr> errors(count);
    std::atomic<bool> gaveUp{false};
    const auto run = [&](size_t k) {
        try {
            Sinks part{text, cut.parts[k], k == 0 ? cut.emptyLines : emptyLines[k - 1], starts[k], &gaveUp};
            steps[k] = runPass<kMode>(build, s.substr(starts[k], starts[k + 1] - starts[k]), keys, part);
        } catch (...) {
            errors[k] = std::current_exception();
        }
        if (steps[k] != Step::Done) gaveUp.store(true, std::memory_order_relaxed);
    };
    std::vector<std::thread> threads;
    threads.reserve(count - 1);
    try {
        for (size_t k = 1; k < count; ++k) threads.emplace_back(run, k);
    } catch (const std::system_error&) {
        gaveUp.store(true, std::memory_order_relaxed);  // no thread to be had: one pass takes the whole
    }
    run(0);
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
    for (Step step : steps)
        if (step != Step::Done && step != Step::Stopped) return step;
    if (gaveUp.load(std::memory_order_relaxed)) return Step::Stopped;

    for (size_t k = 0; k < count; ++k) {
        const uint32_t rowsBefore = cut.firstRows.back();
        if (k > 0) {
            const auto linesBefore = static_cast<uint32_t>(rowsBefore + cut.emptyLines.size());
            for (uint32_t line : emptyLines[k - 1]) cut.emptyLines.push_back(line + linesBefore);
        }
        cut.firstRows.push_back(rowsBefore + static_cast<uint32_t>(cut.parts[k].rowEnds.size()));
    }
    if (text != nullptr) text->resizeUninitialized(s.size());
    return Step::Done;
}

// In parts when the text is large enough for more than one, else (or when the parts gave up) in
// one pass.
template <Mode kMode>
Step passWhole(blocks::Build build, size_t parts, std::string_view s, Keys keys, Buffer<char>* text, Cut& cut) {
    // No rows until a pass is through: a pass that throws leaves none behind.
    cut.firstRows.assign(1, 0);
    if (parts >= 2) {
        const Step step = passInParts<kMode>(build, s, keys, text, cut, parts);
        if (step == Step::Done || (kMode == Mode::Cut && step == Step::Cr)) return step;
    }
    cut.parts.resize(1);
    Sinks sinks{text, cut.parts[0], cut.emptyLines};
    const Step step = runPass<kMode>(build, s, keys, sinks);
    cut.firstRows.assign({0, static_cast<uint32_t>(cut.parts[0].rowEnds.size())});
    return step;
}

blocks::Build widest() {
    static const blocks::Build build = blocks::Widest();
    return build;
}

void checkSize(std::string_view text) {
    if (text.size() >= std::numeric_limits<uint32_t>::max() - kTextSlack)
        throw std::runtime_error("a table of " + std::to_string(text.size()) + " bytes is larger than 4 GiB");
}

void copyAndCut(std::string_view stored, const ResEncoder* unscramble, Buffer<char>& text, Cut& cut, PassChoice how) {
    checkSize(stored);
    const char16_t key = unscramble ? unscramble->KeyCode() : u'\0';
    // A key outside ASCII changes the length of ASCII characters: the general unscrambler first.
    const bool decodeFirst = unscramble && key >= 0x80;
    const std::string plain = decodeFirst ? unscramble->DecodeTxt(stored) : std::string();
    const std::string_view source = decodeFirst ? std::string_view(plain) : stored;
    checkSize(source);
    text.clear();
    text.reserve(source.size() + kBlock + kTextSlack);
    if (unscramble && !decodeFirst) {
        passWhole<Mode::Decode>(how.build, how.parts, source, KeysOf(key), &text, cut);
    } else {
        passWhole<Mode::Copy>(how.build, how.parts, source, KeysOf(0), &text, cut);
    }
}

bool cut(std::string_view text, Cut& cut, PassChoice how) {
    checkSize(text);
    if (passWhole<Mode::Cut>(how.build, how.parts, text, KeysOf(0), nullptr, cut) == Step::Done) return true;
    for (Rows& part : cut.parts) {
        part.cellStarts.clear();
        part.rowFirstCell.clear();
        part.rowEnds.clear();
    }
    cut.firstRows.assign(1, 0);
    cut.emptyLines.clear();
    return false;
}

}  // namespace

void CopyAndCutText(std::string_view stored, const ResEncoder* unscramble, Buffer<char>& text, Cut& cut) {
    copyAndCut(stored, unscramble, text, cut, {widest(), partsFor(stored.size())});
}

bool CutText(std::string_view text, Cut& c) { return cut(text, c, {widest(), partsFor(text.size())}); }

void CopyAndCutText(std::string_view stored, const ResEncoder* unscramble, Buffer<char>& text, Cut& cut, PassChoice how) {
    copyAndCut(stored, unscramble, text, cut, how);
}

bool CutText(std::string_view text, Cut& c, PassChoice how) { return cut(text, c, how); }

}  // namespace tavimoor::table
