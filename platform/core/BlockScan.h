#pragma once
// The block masks the text scanners share: 64 bytes of text at a time become a 64-bit mask of the
// bytes that are one value (or either of two), bit k for byte k. Three builds with one shape:
//   Avx2Bytes   two 32-byte registers, where platform::HasAvx2()
//   Sse2Bytes   four 16-byte registers, every x86-64 processor
//   PlainBytes  eight 64-bit words, every processor (and x86-64 built with -DTAVIMOOR_SIMD=OFF)
// The SIMD ones exist only with TAVIMOOR_SIMD_X86 (see platform/core/Cpu.h). `Scan` walks a whole
// text with any of them. Everything here is inline: the scanners call it once per block.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(TAVIMOOR_SIMD_X86)
#include <immintrin.h>
#endif

#include "platform/core/Cpu.h"

namespace platform::blocks {

static_assert(std::endian::native == std::endian::little, "the masks put byte k of a word at bit k");

// What eqEitherAndFirst gives: the bytes equal to either value, and those equal to the first.
struct EitherAndFirst {
    uint64_t either;
    uint64_t first;
};

// ---- Plain C++ -----------------------------------------------------------------------------------

// The bytes of `word` equal to `c`, as the high bit of each byte: a zero byte of word ^ c is the
// only one whose low seven bits stay below 0x80 when 0x7F is added and whose own high bit is clear.
// Exact for every byte (no borrow runs from one byte into the next).
[[gnu::always_inline]] inline uint64_t equalHighBits(uint64_t word, char c) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t t = word ^ (0x0101010101010101ull * static_cast<uint8_t>(c));
    return ~(((t & kLow7) + kLow7) | t) & ~kLow7;
}

// The high bits of the eight bytes of `m` gathered into bits 0..7 (byte k to bit k): every byte's
// bit meets exactly one factor of the multiply that lands it in the top byte.
[[gnu::always_inline]] inline uint64_t gatherHighBits(uint64_t m) { return ((m >> 7) * 0x0102040810204080ull) >> 56; }

struct PlainWord {
    static constexpr size_t kWidth = 8;
    template <bool Either>
    [[gnu::always_inline]] static uint64_t mask(const char* p, char a, char b) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        uint64_t m = equalHighBits(w, a);
        if constexpr (Either) m |= equalHighBits(w, b);
        return gatherHighBits(m);
    }
};

struct PlainBytes {
    using Small = PlainWord;
    uint64_t w[8];

    [[gnu::always_inline]] static PlainBytes load(const char* p) {
        PlainBytes b;
        std::memcpy(b.w, p, 64);
        return b;
    }
    [[gnu::always_inline]] void store(char* p) const { std::memcpy(p, w, 64); }
    [[gnu::always_inline]] uint64_t eq(char c) const {
        uint64_t m = 0;
        for (int k = 0; k < 8; ++k) m |= gatherHighBits(equalHighBits(w[k], c)) << (8 * k);
        return m;
    }
    [[gnu::always_inline]] uint64_t eqEither(char a, char b) const {
        uint64_t m = 0;
        for (int k = 0; k < 8; ++k) m |= gatherHighBits(equalHighBits(w[k], a) | equalHighBits(w[k], b)) << (8 * k);
        return m;
    }
    [[gnu::always_inline]] EitherAndFirst eqEitherAndFirst(char a, char b) const {
        EitherAndFirst m{0, 0};
        for (int k = 0; k < 8; ++k) {
            const uint64_t first = equalHighBits(w[k], a);
            m.either |= gatherHighBits(first | equalHighBits(w[k], b)) << (8 * k);
            m.first |= gatherHighBits(first) << (8 * k);
        }
        return m;
    }
};

#if defined(TAVIMOOR_SIMD_X86)

// ---- SSE2: every x86-64 processor -------------------------------------------------------------

struct Sse2Piece {
    static constexpr size_t kWidth = 16;
    template <bool Either>
    [[gnu::always_inline]] static uint64_t mask(const char* p, char a, char b) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i match = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(a));
        if constexpr (Either) match = _mm_or_si128(match, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(b)));
        return static_cast<unsigned>(_mm_movemask_epi8(match));
    }
};

struct Sse2Bytes {
    using Small = Sse2Piece;
    __m128i v[4];

    [[gnu::always_inline]] static Sse2Bytes load(const char* p) {
        Sse2Bytes b;
        for (int q = 0; q < 4; ++q) b.v[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p) + q);
        return b;
    }
    [[gnu::always_inline]] void store(char* p) const {
        for (int q = 0; q < 4; ++q) _mm_storeu_si128(reinterpret_cast<__m128i*>(p) + q, v[q]);
    }
    [[gnu::always_inline]] static uint64_t bits(__m128i m0, __m128i m1, __m128i m2, __m128i m3) {
        const auto b = [](__m128i m) { return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(m))}; };
        return b(m0) | b(m1) << 16 | b(m2) << 32 | b(m3) << 48;
    }
    [[gnu::always_inline]] uint64_t eq(char c) const {
        const __m128i x = _mm_set1_epi8(c);
        return bits(_mm_cmpeq_epi8(v[0], x), _mm_cmpeq_epi8(v[1], x), _mm_cmpeq_epi8(v[2], x), _mm_cmpeq_epi8(v[3], x));
    }
    [[gnu::always_inline]] uint64_t eqEither(char a, char b) const {
        const __m128i x = _mm_set1_epi8(a), y = _mm_set1_epi8(b);
        const auto e = [&](__m128i c) { return _mm_or_si128(_mm_cmpeq_epi8(c, x), _mm_cmpeq_epi8(c, y)); };
        return bits(e(v[0]), e(v[1]), e(v[2]), e(v[3]));
    }
    // The compares with `a` serve both masks, and the two are joined before their bits are taken.
    [[gnu::always_inline]] EitherAndFirst eqEitherAndFirst(char a, char b) const {
        const __m128i x = _mm_set1_epi8(a), y = _mm_set1_epi8(b);
        __m128i first[4], either[4];
        for (int q = 0; q < 4; ++q) {
            first[q] = _mm_cmpeq_epi8(v[q], x);
            either[q] = _mm_or_si128(first[q], _mm_cmpeq_epi8(v[q], y));
        }
        return {bits(either[0], either[1], either[2], either[3]), bits(first[0], first[1], first[2], first[3])};
    }
};

// ---- AVX2: half the instructions for a block ------------------------------------------------

#define TAVIMOOR_TARGET_AVX2 __attribute__((target("avx2")))
// Not forced inline: GCC refuses to force an AVX2 function into the generic walk below before the
// walk itself is inlined into an AVX2 function. They are small enough to be inlined anyway.
#define TAVIMOOR_AVX2_INLINE __attribute__((target("avx2")))

struct Avx2Bytes {
    using Small = Sse2Piece;
    __m256i v[2];

    TAVIMOOR_AVX2_INLINE static Avx2Bytes load(const char* p) {
        return {{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p) + 1)}};
    }
    TAVIMOOR_AVX2_INLINE void store(char* p) const {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v[0]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p) + 1, v[1]);
    }
    TAVIMOOR_AVX2_INLINE static uint64_t bits(__m256i lo, __m256i hi) {
        return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(lo))} | uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hi))} << 32;
    }
    TAVIMOOR_AVX2_INLINE uint64_t eq(char c) const {
        const __m256i x = _mm256_set1_epi8(c);
        return bits(_mm256_cmpeq_epi8(v[0], x), _mm256_cmpeq_epi8(v[1], x));
    }
    TAVIMOOR_AVX2_INLINE uint64_t eqEither(char a, char b) const {
        const __m256i x = _mm256_set1_epi8(a), y = _mm256_set1_epi8(b);
        return bits(_mm256_or_si256(_mm256_cmpeq_epi8(v[0], x), _mm256_cmpeq_epi8(v[0], y)),
                    _mm256_or_si256(_mm256_cmpeq_epi8(v[1], x), _mm256_cmpeq_epi8(v[1], y)));
    }
    TAVIMOOR_AVX2_INLINE EitherAndFirst eqEitherAndFirst(char a, char b) const {
        const __m256i x = _mm256_set1_epi8(a), y = _mm256_set1_epi8(b);
        const __m256i first0 = _mm256_cmpeq_epi8(v[0], x), first1 = _mm256_cmpeq_epi8(v[1], x);
        return {bits(_mm256_or_si256(first0, _mm256_cmpeq_epi8(v[0], y)), _mm256_or_si256(first1, _mm256_cmpeq_epi8(v[1], y))),
                bits(first0, first1)};
    }
};

#endif  // TAVIMOOR_SIMD_X86

// ---- The walk over a whole text ---------------------------------------------------------------

template <class Bytes, bool Either>
[[gnu::always_inline]] inline uint64_t blockMask(const char* p, char a, char b) {
    const Bytes v = Bytes::load(p);
    if constexpr (Either) {
        return v.eqEither(a, b);
    } else {
        return v.eq(a);
    }
}

// Walks a text in blocks and hands every block's match mask (bytes equal to `a`, or with `Either`
// to `a` or `b`) to `visit(mask, base)` (bit k set: the byte at base + k matches), in order: 64
// bytes at a time, then one last 64-byte block that ends at the end of the text, with the bytes
// already seen masked off. Texts under 64 bytes go a small piece (16 bytes, plain: 8) at a time
// the same way; only texts under one piece are copied into a padded piece first. `visit` answers
// false to stop the walk; so does the walk. With `Sparse` (matches are rare, as line ends are),
// 64-byte blocks without any are passed over; without it, they are visited too (a test that would
// mostly fail costs more than the visit). Pieces of short texts are visited only when they match.
// Call it from a function built for the processor `Bytes` needs (TAVIMOOR_TARGET_AVX2).
template <class Bytes, bool Sparse, bool Either, class Visit>
[[gnu::always_inline]] inline bool Scan(const char* data, size_t size, char a, char b, Visit&& visit) {
    using Small = typename Bytes::Small;
    constexpr size_t kSmall = Small::kWidth;
    size_t i = 0;
    if (size >= 64) {
        for (; i + 64 <= size; i += 64) {
            const uint64_t mask = blockMask<Bytes, Either>(data + i, a, b);
            if (Sparse && mask == 0) continue;
            if (!visit(mask, i)) return false;
        }
        if (i == size) return true;
        // One block for the rest: the last 64 bytes, the ones already seen masked off.
        const size_t at = size - 64;
        const uint64_t mask = blockMask<Bytes, Either>(data + at, a, b) >> (i - at) << (i - at);
        return mask == 0 || visit(mask, at);
    }
    for (; i + kSmall <= size; i += kSmall)
        if (uint64_t mask = Small::template mask<Either>(data + i, a, b); mask != 0 && !visit(mask, i)) return false;
    if (i == size) return true;
    if (size >= kSmall) {
        const size_t at = size - kSmall;
        const uint64_t mask = Small::template mask<Either>(data + at, a, b) >> (i - at) << (i - at);
        return mask == 0 || visit(mask, at);
    }
    // Under one piece: the text is copied into a zeroed piece first, and the padding masked off.
    alignas(16) char piece[kSmall] = {};
    std::memcpy(piece, data, size);
    const uint64_t mask = Small::template mask<Either>(piece, a, b) & ((uint64_t{1} << size) - 1);
    return mask == 0 || visit(mask, 0);
}

// The builds of the scanners. Each scanner runs the widest one the processor has; the tests run
// every one of them.
enum class Build { Plain, Sse2, Avx2 };
Build Widest();
// Plain, then on x86-64 (unless built with -DTAVIMOOR_SIMD=OFF) SSE2, then AVX2 where the
// processor has it.
std::vector<Build> BuildsHere();
const char* NameOf(Build build);

// The bytes of `data` equal to `c`, counted by the widest build this processor runs.
size_t CountByte(const char* data, size_t size, char c);

}  // namespace platform::blocks
