#pragma once
// The fast way of ResEncoder's text unscrambling: 64 bytes at a time, for a key below 0x80 (which
// changes only the low seven bits of a code point, so that every well-formed character keeps its
// length). A block is taken only when it holds well-formed one- to three-byte sequences; anything
// else goes the exact way, code point by code point (ResEncoder.cpp). The table reader runs the
// same blocks inside its own pass, so that a table is unscrambled and cut in one go.
//
// Every build of the block scan (platform/core/BlockScan.h) has its unscrambler: Plain, Sse2,
// Avx2.
// `decode(src, consts, out)` reads the 64 bytes at src and the two before it (src[-2], src[-1]
// must be readable; outside a text they are taken as ASCII), and answers false when the block
// holds, or a sequence from the two bytes before it leads into it, anything but well-formed one-
// to three-byte sequences (no overlong form, no surrogate).
#include <cstdint>

#include "platform/core/BlockScan.h"

namespace tavimoor::unscramble {

// The key as it acts on the bytes of UTF-8 text. A key below 0x80 changes only the low seven bits of
// a code point: an ASCII byte takes all seven, the last byte of a longer sequence the low six, the
// byte before it (the lead of a two-byte sequence, the middle of a three-byte one) the seventh.
struct Keys {
    uint8_t ascii;   // the key
    uint8_t last;    // its low six bits
    uint8_t before;  // its seventh bit, moved to bit 0
};

inline Keys KeysOf(char16_t key) {
    const auto k = static_cast<uint8_t>(key);
    return {k, static_cast<uint8_t>(k & 0x3F), static_cast<uint8_t>(k >> 6)};
}

// Whether the blocks may start at `j` of `s` after the exact way: an ASCII byte, which always is a
// code point of its own, with no lead byte in the two before it that would make the block check
// expect continuation bytes.
inline bool Resumable(const char* s, size_t j) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    return j >= 2 && at(j) < 0x80 && at(j - 1) < 0xC0 && at(j - 2) < 0xE0;
}

// ---- Plain C++: byte by byte, the rules of the SSE2 build --------------------------------------

struct Plain {
    using Bytes = platform::blocks::PlainBytes;
    struct Consts {
        Keys keys;
    };
    static Consts consts(Keys k) { return {k}; }

    [[gnu::always_inline]] static bool decode(const char* src, const Consts& k, platform::blocks::PlainBytes& out) {
        const auto* in = reinterpret_cast<const unsigned char*>(src);
        unsigned char plain[64];
        bool err = false;
        for (int i = 0; i < 64; ++i) {
            const unsigned c = in[i], p1 = in[i - 1], p2 = in[i - 2];
            const bool cont = c >= 0x80 && c <= 0xBF;
            const bool lead3p1 = p1 >= 0xE0 && p1 <= 0xEF;
            const bool expected = (p1 >= 0xC0 && p1 <= 0xEF) || (p2 >= 0xE0 && p2 <= 0xEF);
            const bool bad = c == 0xC0 || c == 0xC1 || c >= 0xF0;
            const bool overlong = p1 == 0xE0 && cont && c < 0xA0;
            const bool surrogate = p1 == 0xED && (c >= 0xA0 || c < 0x80);
            err |= (cont != expected) | bad | overlong | surrogate;
            const bool last = cont && !lead3p1;
            const bool before = lead3p1 || (c >= 0xC0 && c <= 0xDF);
            const unsigned x = (c < 0x80 ? k.keys.ascii : 0u) | (last ? k.keys.last : 0u) | (before ? k.keys.before : 0u);
            plain[i] = static_cast<unsigned char>(c ^ x);
        }
        out = platform::blocks::PlainBytes::load(reinterpret_cast<const char*>(plain));
        return !err;
    }
};

#if defined(TAVIMOOR_SIMD_X86)

// ---- Sixteen bytes at a time: every x86-64 processor -------------------------------------------

struct Sse2 {
    using Bytes = platform::blocks::Sse2Bytes;
    struct Consts {
        __m128i ascii, last, before;
    };
    static Consts consts(Keys k) {
        return {_mm_set1_epi8(static_cast<char>(k.ascii)), _mm_set1_epi8(static_cast<char>(k.last)),
                _mm_set1_epi8(static_cast<char>(k.before))};
    }

    // Unscrambles the block; false when it holds, or a sequence from the two bytes before it leads
    // into it, anything but well-formed one- to three-byte sequences (no overlong form, no
    // surrogate). The bytes are compared as signed: 0x80..0xBF is -128..-65.
    [[gnu::always_inline]] static bool decode(const char* src, const Consts& k, platform::blocks::Sse2Bytes& out) {
        const auto gt = [](__m128i a, int b) { return _mm_cmpgt_epi8(a, _mm_set1_epi8(static_cast<char>(b))); };
        const auto lt = [](__m128i a, int b) { return _mm_cmplt_epi8(a, _mm_set1_epi8(static_cast<char>(b))); };
        __m128i err = _mm_setzero_si128();
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * q));
            const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * q - 1));
            const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * q - 2));
            const __m128i cont = lt(c, -64);
            const __m128i lead3p1 = _mm_and_si128(gt(p1, -33), lt(p1, -16));
            const __m128i expected = _mm_or_si128(_mm_and_si128(gt(p1, -65), lt(p1, -16)),
                                                  _mm_and_si128(gt(p2, -33), lt(p2, -16)));
            const __m128i bad = _mm_or_si128(
                _mm_cmpeq_epi8(_mm_and_si128(c, _mm_set1_epi8(static_cast<char>(0xFE))), _mm_set1_epi8(static_cast<char>(0xC0))),
                _mm_and_si128(gt(c, -17), lt(c, 0)));
            const __m128i overlong = _mm_and_si128(_mm_cmpeq_epi8(p1, _mm_set1_epi8(static_cast<char>(0xE0))), lt(c, -96));
            const __m128i surrogate = _mm_and_si128(_mm_cmpeq_epi8(p1, _mm_set1_epi8(static_cast<char>(0xED))), gt(c, -97));
            err = _mm_or_si128(err, _mm_or_si128(_mm_or_si128(_mm_xor_si128(cont, expected), bad), _mm_or_si128(overlong, surrogate)));
            const __m128i last = _mm_andnot_si128(lead3p1, cont);
            const __m128i before = _mm_or_si128(lead3p1, _mm_and_si128(gt(c, -65), lt(c, -32)));
            const __m128i x = _mm_or_si128(_mm_or_si128(_mm_and_si128(gt(c, -1), k.ascii), _mm_and_si128(last, k.last)),
                                           _mm_and_si128(before, k.before));
            out.v[q] = _mm_xor_si128(c, x);
        }
        return _mm_movemask_epi8(err) == 0;
    }
};

// ---- Thirty-two bytes at a time: processors with AVX2 ------------------------------------------

struct Avx2 {
    using Bytes = platform::blocks::Avx2Bytes;
    struct Consts {
        __m256i ascii;
        // By the high half of a byte: what the key does to it (the middle of a three-byte
        // sequence, a continuation byte too, is put right by `middle`).
        __m256i own;
        // By the high half of the byte before: the correction for the byte after a three-byte lead.
        __m256i middle;
    };
    TAVIMOOR_TARGET_AVX2 static Consts consts(Keys k) {
        const auto a = static_cast<char>(k.ascii), l = static_cast<char>(k.last), b = static_cast<char>(k.before);
        const auto m = static_cast<char>(k.last ^ k.before);
        return {_mm256_set1_epi8(a), _mm256_broadcastsi128_si256(_mm_setr_epi8(a, a, a, a, a, a, a, a, l, l, l, l, b, b, 0, 0)),
                _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, m, 0))};
    }

    // As Sse2::decode. Every error is one byte pair (the byte before, this one) that no
    // well-formed text has, looked up by the high half of the byte before (p1), its low half and
    // the high half of this byte; a byte from three tables is the AND of three bit sets, one bit
    // per kind of error. The pair of two continuation bytes is an error only where the byte two
    // back is no three-byte lead, which sets bit 7 of `third`.
    TAVIMOOR_TARGET_AVX2 static bool decode(const char* src, const Consts& k, platform::blocks::Avx2Bytes& out) {
        constexpr char kShort = 0x01;     // a lead byte not followed by a continuation byte
        constexpr char kLong = 0x02;      // a continuation byte after an ASCII one
        constexpr char kOverlong3 = 0x04;  // E0 80..9F
        constexpr char kSurrogate = 0x08;  // ED A0..BF
        constexpr char kOverlong2 = 0x10;  // C0 or C1 and anything
        constexpr char kFour = 0x20;       // F0..FF: four-byte sequences and bytes no UTF-8 has
        constexpr char kTwoConts = static_cast<char>(0x80);
        constexpr char kAnyPair = kShort | kLong | kTwoConts | kFour;
        const __m256i byP1High = _mm256_broadcastsi128_si256(_mm_setr_epi8(
            kLong | kFour, kLong | kFour, kLong | kFour, kLong | kFour, kLong | kFour, kLong | kFour, kLong | kFour, kLong | kFour,
            kTwoConts | kFour, kTwoConts | kFour, kTwoConts | kFour, kTwoConts | kFour, kShort | kOverlong2 | kFour, kShort | kFour,
            kShort | kOverlong3 | kSurrogate | kFour, kShort | kFour));
        const __m256i byP1Low = _mm256_broadcastsi128_si256(
            _mm_setr_epi8(kAnyPair | kOverlong3 | kOverlong2, kAnyPair | kOverlong2, kAnyPair, kAnyPair, kAnyPair, kAnyPair, kAnyPair,
                          kAnyPair, kAnyPair, kAnyPair, kAnyPair, kAnyPair, kAnyPair, kAnyPair | kSurrogate, kAnyPair, kAnyPair));
        const char ascii = kShort | kOverlong2;
        const __m256i byHigh = _mm256_broadcastsi128_si256(_mm_setr_epi8(
            ascii, ascii, ascii, ascii, ascii, ascii, ascii, ascii, kLong | kTwoConts | kOverlong3 | kOverlong2,
            kLong | kTwoConts | kOverlong3 | kOverlong2, kLong | kTwoConts | kSurrogate | kOverlong2,
            kLong | kTwoConts | kSurrogate | kOverlong2, kShort | kOverlong2, kShort | kOverlong2, kShort | kOverlong2,
            kShort | kOverlong2 | kFour));
        const __m256i low4 = _mm256_set1_epi8(0x0F);
        __m256i err = _mm256_setzero_si256();
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32 * h));
            const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32 * h - 1));
            const __m256i p2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32 * h - 2));
            const __m256i highC = _mm256_and_si256(_mm256_srli_epi16(c, 4), low4);
            const __m256i highP1 = _mm256_and_si256(_mm256_srli_epi16(p1, 4), low4);
            const __m256i pairs = _mm256_and_si256(
                _mm256_and_si256(_mm256_shuffle_epi8(byP1High, highP1), _mm256_shuffle_epi8(byP1Low, _mm256_and_si256(p1, low4))),
                _mm256_shuffle_epi8(byHigh, highC));
            // E0..FF two back leaves bit 7 set: the third byte of a three-byte sequence.
            const __m256i third = _mm256_and_si256(_mm256_subs_epu8(p2, _mm256_set1_epi8(0x60)), _mm256_set1_epi8(kTwoConts));
            err = _mm256_or_si256(err, _mm256_xor_si256(pairs, third));
            const __m256i x = _mm256_xor_si256(_mm256_shuffle_epi8(k.own, highC), _mm256_shuffle_epi8(k.middle, highP1));
            out.v[h] = _mm256_xor_si256(c, x);
        }
        return _mm256_testz_si256(err, err) != 0;
    }

};

#endif  // TAVIMOOR_SIMD_X86

}  // namespace tavimoor::unscramble
