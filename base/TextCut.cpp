#include "base/TextCut.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "platform/Cpu.h"

namespace tavimoor {

namespace {

// The mask of the 16 bytes at `p` that are `a` (bit k: the byte at p + k), or with `Either`, `a` or `b`.
template <bool Either>
[[gnu::always_inline]] inline uint64_t mask16(const char* p, char a, char b) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i match = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(a));
    if constexpr (Either) match = _mm_or_si128(match, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(b)));
    return static_cast<unsigned>(_mm_movemask_epi8(match));
}

// Walks a text in blocks and hands every block's match mask to `visit(mask, base)` (bit k set: the
// byte at base + k matches), in order: 64 bytes at a time, then one last 64-byte block that ends
// at the end of the text, with the bytes already seen masked off. Texts under 64 bytes go 16 at a
// time the same way; only texts under 16 bytes are copied into a padded block first. `visit`
// answers false to stop the walk; so does the walk. With `Sparse` (matches are rare, as line ends
// are), 64-byte blocks without any are passed over; without it, they are visited too (a test
// that would mostly fail costs more than the visit). Blocks of the rest of the text are visited
// only when they match.
template <bool Sparse, bool Either, class Visit>
[[gnu::always_inline]] inline bool scanSse2(const char* data, size_t size, char a, char b, Visit visit) {
    auto mask64 = [&](size_t at) {
        return mask16<Either>(data + at, a, b) | (mask16<Either>(data + at + 16, a, b) << 16) |
               (mask16<Either>(data + at + 32, a, b) << 32) | (mask16<Either>(data + at + 48, a, b) << 48);
    };
    size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        const uint64_t mask = mask64(i);
        if (Sparse && mask == 0) continue;
        if (!visit(mask, i)) return false;
    }
    if (i == size) return true;
    if (size >= 64) {
        // One block for the rest: the last 64 bytes, the ones already seen masked off.
        const size_t at = size - 64;
        const uint64_t mask = mask64(at) >> (i - at) << (i - at);
        return mask == 0 || visit(mask, at);
    }
    for (; i + 16 <= size; i += 16)
        if (uint64_t mask = mask16<Either>(data + i, a, b); mask != 0 && !visit(mask, i)) return false;
    if (i == size) return true;
    if (size >= 16) {
        const size_t at = size - 16;
        const uint64_t mask = mask16<Either>(data + at, a, b) >> (i - at) << (i - at);
        return mask == 0 || visit(mask, at);
    }
    // Under 16 bytes: the text is copied into a zeroed block first, and the padding masked off.
    alignas(16) char block[16] = {};
    std::memcpy(block, data, size);
    const uint64_t mask = mask16<Either>(block, a, b) & ((1u << size) - 1);
    return mask == 0 || visit(mask, 0);
}

// The mask of the 64 bytes at `p` with AVX2, as mask16 makes it for 16.
template <bool Either>
__attribute__((target("avx2"), always_inline)) inline uint64_t mask64Avx2(const char* p, char a, char b) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i va = _mm256_set1_epi8(a);
    __m256i matchLo = _mm256_cmpeq_epi8(lo, va), matchHi = _mm256_cmpeq_epi8(hi, va);
    if constexpr (Either) {
        const __m256i vb = _mm256_set1_epi8(b);
        matchLo = _mm256_or_si256(matchLo, _mm256_cmpeq_epi8(lo, vb));
        matchHi = _mm256_or_si256(matchHi, _mm256_cmpeq_epi8(hi, vb));
    }
    return static_cast<uint32_t>(_mm256_movemask_epi8(matchLo)) | (uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(matchHi))} << 32);
}

// The same walk as scanSse2, with the 64-byte blocks made by AVX2 (half the instructions).
template <bool Sparse, bool Either, class Visit>
__attribute__((target("avx2"), always_inline)) inline bool scanAvx2(const char* data, size_t size, char a, char b, Visit visit) {
    if (size < 64) return scanSse2<Sparse, Either>(data, size, a, b, visit);
    size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        const uint64_t mask = mask64Avx2<Either>(data + i, a, b);
        if (Sparse && mask == 0) continue;
        if (!visit(mask, i)) return false;
    }
    if (i == size) return true;
    const size_t at = size - 64;
    const uint64_t mask = mask64Avx2<Either>(data + at, a, b) >> (i - at) << (i - at);
    return mask == 0 || visit(mask, at);
}

}  // namespace

TextPieces::TextPieces(TextPieces&& other) noexcept { *this = std::move(other); }

TextPieces& TextPieces::operator=(TextPieces&& other) noexcept {
    if (this == &other) return *this;
    if (other.heap_) {
        heap_ = std::move(other.heap_);
        ends_ = other.ends_;
        capacity_ = other.capacity_;
    } else {
        heap_.reset();
        if (other.size_ != 0) std::memcpy(inline_, other.inline_, (other.size_ + 1) * sizeof(uint32_t));
        ends_ = inline_;
        capacity_ = kInline;
    }
    text_ = other.text_;
    size_ = other.size_;
    other.ends_ = other.inline_;
    other.size_ = 0;
    other.capacity_ = kInline;
    return *this;
}

void TextPieces::grow(size_t used, size_t more) {
    const size_t capacity = std::max(capacity_ * 2, used + more);
    // Raw storage: offsets are written before they are read, so nothing is filled in first.
    std::unique_ptr<uint32_t, FreeHeap> grown(static_cast<uint32_t*>(::operator new(capacity * sizeof(uint32_t))));
    std::memcpy(grown.get(), ends_, used * sizeof(uint32_t));
    heap_ = std::move(grown);
    ends_ = heap_.get();
    capacity_ = capacity;
}

namespace {

// The index of the lowest set bit; anything at all for 0 (the caller never uses that answer). As
// TZCNT this runs as BSF on processors without BMI1, which gives the same for every other mask;
// the compiler's own scan would test for 0 first.
[[gnu::always_inline]] inline uint32_t trailingZeros(uint64_t mask) {
    uint64_t index;
    asm("tzcnt %1, %0" : "=r"(index) : "r"(mask));
    return static_cast<uint32_t>(index);
}

}  // namespace

// Writes the separator offsets of a text into a TextPieces, block by block. Each block's first
// eight offsets are written whether the block has that many or not, and the count of real ones
// decides how far the end moves: a loop that stops at the block's last separator misjudges its
// exit on most blocks of a table, and that costs more than the spare stores. The spares are never
// read.
class PieceCutter {
public:
    PieceCutter(std::string_view s, TextPieces& out) : out_(out), size_(s.size()) {
        if (s.size() >= uint64_t{1} << 32) throw std::length_error("a text of 4 GiB or more cannot be cut");
        out.text_ = s.data();
        w_ = out.ends_;
        limit_ = out.ends_ + out.capacity_;
        *w_++ = UINT32_MAX;  // the end of the piece before the first, so that it starts at 0
    }
    [[gnu::always_inline]] bool operator()(uint64_t mask, size_t base) {
        const size_t count = static_cast<size_t>(std::popcount(mask));
        if (static_cast<size_t>(limit_ - w_) < count + 9) [[unlikely]] {  // the spares and the last end
            const size_t used = static_cast<size_t>(w_ - out_.ends_);
            out_.grow(used, count + 9);
            w_ = out_.ends_ + used;
            limit_ = out_.ends_ + out_.capacity_;
        }
        const uint32_t at = static_cast<uint32_t>(base);
#pragma GCC unroll 8
        for (size_t k = 0; k < 8; ++k) {
            w_[k] = at + trailingZeros(mask);
            mask &= mask - 1;
        }
        for (size_t k = 8; k < count; ++k) {
            w_[k] = at + static_cast<uint32_t>(__builtin_ctzll(mask));
            mask &= mask - 1;
        }
        w_ += count;
        return true;
    }
    void finish() {
        *w_++ = static_cast<uint32_t>(size_);
        out_.size_ = static_cast<size_t>(w_ - out_.ends_) - 1;
    }

private:
    TextPieces& out_;
    const size_t size_;
    uint32_t* w_;
    uint32_t* limit_;
};

namespace textcut {

__attribute__((target("avx2,bmi,popcnt"))) void CutPiecesAvx2(std::string_view s, char separator, TextPieces& out) {
    PieceCutter cutter(s, out);
    scanAvx2<false, false>(s.data(), s.size(), separator, separator, [&](uint64_t mask, size_t base) __attribute__((always_inline)) { return cutter(mask, base); });
    cutter.finish();
}

void CutPiecesSse2(std::string_view s, char separator, TextPieces& out) {
    PieceCutter cutter(s, out);
    scanSse2<false, false>(s.data(), s.size(), separator, separator, [&](uint64_t mask, size_t base) __attribute__((always_inline)) { return cutter(mask, base); });
    cutter.finish();
}

}  // namespace textcut

namespace {

// Cuts at line feeds, taking a carriage return right before a line feed off its line. Stops, as
// failed, at the first carriage return that is not followed by a line feed: only then do the lines
// differ from pieces of the text.
class LineCutter {
public:
    LineCutter(std::string_view s, std::vector<std::string_view>& out) : data_(s.data()), size_(s.size()), out_(out) {}
    [[gnu::always_inline]] bool operator()(uint64_t mask, size_t base) {
        do {
            const size_t at = base + static_cast<size_t>(__builtin_ctzll(mask));
            if (data_[at] == '\n') {
                const size_t end = (at > start_ && data_[at - 1] == '\r') ? at - 1 : at;
                out_.emplace_back(data_ + start_, end - start_);
                start_ = at + 1;
            } else if (at + 1 >= size_ || data_[at + 1] != '\n') {
                return false;  // a CR must end its line
            }
            mask &= mask - 1;
        } while (mask != 0);
        return true;
    }
    void finish() { out_.emplace_back(data_ + start_, size_ - start_); }

private:
    const char* data_;
    size_t size_;
    std::vector<std::string_view>& out_;
    size_t start_ = 0;
};

}  // namespace

namespace textcut {

__attribute__((target("avx2,bmi,popcnt"))) bool CutCrlfLinesAvx2(std::string_view s, std::vector<std::string_view>& out) {
    LineCutter cutter(s, out);
    if (!scanAvx2<true, true>(s.data(), s.size(), '\n', '\r', [&](uint64_t mask, size_t base) __attribute__((always_inline)) { return cutter(mask, base); }))
        return false;
    cutter.finish();
    return true;
}

bool CutCrlfLinesSse2(std::string_view s, std::vector<std::string_view>& out) {
    LineCutter cutter(s, out);
    if (!scanSse2<true, true>(s.data(), s.size(), '\n', '\r', [&](uint64_t mask, size_t base) __attribute__((always_inline)) { return cutter(mask, base); }))
        return false;
    cutter.finish();
    return true;
}

// The builds are chosen once: lines of a table are cut by the hundred thousand.
void CutPieces(std::string_view s, char separator, TextPieces& out) {
    static const auto cut = platform::HasAvx2() ? CutPiecesAvx2 : CutPiecesSse2;
    cut(s, separator, out);
}

bool CutCrlfLines(std::string_view s, std::vector<std::string_view>& out) {
    static const auto cut = platform::HasAvx2() ? CutCrlfLinesAvx2 : CutCrlfLinesSse2;
    return cut(s, out);
}

}  // namespace textcut

}  // namespace tavimoor
