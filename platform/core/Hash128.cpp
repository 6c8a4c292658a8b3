#include "platform/core/Hash128.h"

#if defined(TAVIMOOR_SIMD_X86)
#include <emmintrin.h>
#endif

namespace platform {

std::string Hash128::ToString() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s(32, '0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        s[2 * i] = kDigits[bytes[i] >> 4];
        s[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return s;
}

#if defined(TAVIMOOR_SIMD_X86)
namespace {

// 16 hexadecimal digits to the value of each (0 to 15) in its byte, with SSE2; `bad` gets a bit for
// every byte that is no digit. Manifests carry one hash per line, so this runs ten thousand times
// for a large one.
__m128i digitValues(const char* text, unsigned& bad) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    // Unsigned x - lo <= hi - lo is lo <= x <= hi; min(x, n) == x is x <= n.
    const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    bad |= ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter))) & 0xFFFF;
    // The low four bits are a digit's value, and 1 to 6 for the letters a/A to f/F (10 to 15).
    return _mm_add_epi8(_mm_and_si128(c, _mm_set1_epi8(0x0F)), _mm_and_si128(isLetter, _mm_set1_epi8(9)));
}

// Each 16-bit lane holds (first digit, second digit): make it first * 16 + second.
__m128i digitPairs(__m128i values) {
    return _mm_and_si128(_mm_or_si128(_mm_slli_epi16(values, 4), _mm_srli_epi16(values, 8)), _mm_set1_epi16(0x00FF));
}

}  // namespace

std::optional<Hash128> Hash128::Parse(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    unsigned bad = 0;
    const __m128i first = digitPairs(digitValues(text.data(), bad));
    const __m128i second = digitPairs(digitValues(text.data() + 16, bad));
    if (bad != 0) return std::nullopt;
    // One 16-byte store: a reader that loads the hash whole right after would wait on two halves.
    Hash128 h;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h.bytes.data()), _mm_packus_epi16(first, second));
    return h;
}
#else
// The plain C++ build (other processors, or -DTAVIMOOR_SIMD=OFF): digit by digit.
std::optional<Hash128> Hash128::Parse(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        const char lower = static_cast<char>(c | 0x20);
        return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
    };
    Hash128 h;
    for (size_t i = 0; i < h.bytes.size(); ++i) {
        const int high = value(text[2 * i]), low = value(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        h.bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return h;
}
#endif

bool Hash128::isValid() const {
    for (uint8_t b : bytes)
        if (b != 0) return true;
    return false;
}

}  // namespace platform
