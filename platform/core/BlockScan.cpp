#include "platform/core/BlockScan.h"

#include <algorithm>

namespace platform::blocks {

namespace {

// Each match subtracts one from its byte lane, and the lanes are summed before any can wrap.
// Counted from the end, so that the start of the text, which a caller usually reads next, is what
// the count leaves in the cache. `size` is a multiple of the register width.
#if defined(TAVIMOOR_SIMD_X86)
size_t countSse2(const char* data, size_t size, char c) {
    const __m128i x = _mm_set1_epi8(c);
    size_t count = 0;
    for (size_t i = size; i > 0;) {
        __m128i lanes = _mm_setzero_si128();
        for (const size_t stop = i - std::min(i, size_t{255 * 16}); i > stop; i -= 16)
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 16)), x));
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<size_t>(_mm_cvtsi128_si64(sums)) + static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    return count;
}

TAVIMOOR_TARGET_AVX2 size_t countAvx2(const char* data, size_t size, char c) {
    const __m256i x = _mm256_set1_epi8(c);
    size_t count = 0;
    for (size_t i = size; i > 0;) {
        __m256i lanes = _mm256_setzero_si256();
        for (const size_t stop = i - std::min(i, size_t{255 * 32}); i > stop; i -= 32)
            lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i - 32)), x));
        const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
        count += static_cast<size_t>(_mm256_extract_epi64(sums, 0)) + static_cast<size_t>(_mm256_extract_epi64(sums, 1)) +
                 static_cast<size_t>(_mm256_extract_epi64(sums, 2)) + static_cast<size_t>(_mm256_extract_epi64(sums, 3));
    }
    return count;
}
#endif

#if !defined(TAVIMOOR_SIMD_X86)
// Eight bytes a word: the matches' high bits are counted.
size_t countPlain(const char* data, size_t size, char c) {
    size_t count = 0;
    for (size_t i = size; i > 0; i -= 8) {
        uint64_t w;
        std::memcpy(&w, data + i - 8, 8);
        count += static_cast<size_t>(std::popcount(equalHighBits(w, c)));
    }
    return count;
}
#endif

}  // namespace

Build Widest() {
#if defined(TAVIMOOR_SIMD_X86)
    return HasAvx2() ? Build::Avx2 : Build::Sse2;
#else
    return Build::Plain;
#endif
}

std::vector<Build> BuildsHere() {
    std::vector<Build> builds{Build::Plain};
#if defined(TAVIMOOR_SIMD_X86)
    builds.push_back(Build::Sse2);
    if (HasAvx2()) builds.push_back(Build::Avx2);
#endif
    return builds;
}

const char* NameOf(Build build) {
    switch (build) {
        case Build::Plain: return "plain";
        case Build::Sse2: return "SSE2";
        case Build::Avx2: return "AVX2";
    }
    return "?";
}

size_t CountByte(const char* data, size_t size, char c) {
    const size_t whole = size & ~size_t{31};
#if defined(TAVIMOOR_SIMD_X86)
    size_t count = HasAvx2() ? countAvx2(data, whole, c) : countSse2(data, whole, c);
#else
    size_t count = countPlain(data, whole, c);
#endif
    for (size_t i = whole; i < size; ++i) count += data[i] == c;
    return count;
}

}  // namespace platform::blocks
