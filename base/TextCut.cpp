#include "base/TextCut.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "platform/core/BlockScan.h"

namespace tavimoor {

namespace blocks = platform::blocks;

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
// TZCNT this runs as BSF on x86-64 processors without BMI1, which gives the same for every other
// mask; the compiler's own scan would test for 0 first. Elsewhere the standard count is as cheap.
[[gnu::always_inline]] inline uint32_t trailingZeros(uint64_t mask) {
#if defined(TAVIMOOR_SIMD_X86)
    uint64_t index;
    asm("tzcnt %1, %0" : "=r"(index) : "r"(mask));
    return static_cast<uint32_t>(index);
#else
    return static_cast<uint32_t>(std::countr_zero(mask));
#endif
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

namespace {

template <class Bytes>
[[gnu::always_inline]] inline void cutPieces(std::string_view s, char separator, TextPieces& out) {
    PieceCutter cutter(s, out);
    blocks::Scan<Bytes, false, false>(s.data(), s.size(), separator, separator,
                                      [&](uint64_t mask, size_t base) __attribute__((always_inline)) { return cutter(mask, base); });
    cutter.finish();
}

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

template <class Bytes>
[[gnu::always_inline]] inline bool cutCrlfLines(std::string_view s, std::vector<std::string_view>& out) {
    LineCutter cutter(s, out);
    if (!blocks::Scan<Bytes, true, true>(s.data(), s.size(), '\n', '\r',
                                         [&](uint64_t mask, size_t base) __attribute__((always_inline)) { return cutter(mask, base); }))
        return false;
    cutter.finish();
    return true;
}

void cutPiecesPlain(std::string_view s, char separator, TextPieces& out) { cutPieces<blocks::PlainBytes>(s, separator, out); }
bool cutCrlfLinesPlain(std::string_view s, std::vector<std::string_view>& out) { return cutCrlfLines<blocks::PlainBytes>(s, out); }

#if defined(TAVIMOOR_SIMD_X86)
void cutPiecesSse2(std::string_view s, char separator, TextPieces& out) { cutPieces<blocks::Sse2Bytes>(s, separator, out); }
bool cutCrlfLinesSse2(std::string_view s, std::vector<std::string_view>& out) { return cutCrlfLines<blocks::Sse2Bytes>(s, out); }

__attribute__((target("avx2,bmi,popcnt"))) void cutPiecesAvx2(std::string_view s, char separator, TextPieces& out) {
    cutPieces<blocks::Avx2Bytes>(s, separator, out);
}
__attribute__((target("avx2,bmi,popcnt"))) bool cutCrlfLinesAvx2(std::string_view s, std::vector<std::string_view>& out) {
    return cutCrlfLines<blocks::Avx2Bytes>(s, out);
}
#endif

using CutPiecesFn = void (*)(std::string_view, char, TextPieces&);
using CutLinesFn = bool (*)(std::string_view, std::vector<std::string_view>&);

CutPiecesFn piecesFor(blocks::Build build) {
#if defined(TAVIMOOR_SIMD_X86)
    if (build == blocks::Build::Avx2) return cutPiecesAvx2;
    if (build == blocks::Build::Sse2) return cutPiecesSse2;
#endif
    return cutPiecesPlain;
}

CutLinesFn linesFor(blocks::Build build) {
#if defined(TAVIMOOR_SIMD_X86)
    if (build == blocks::Build::Avx2) return cutCrlfLinesAvx2;
    if (build == blocks::Build::Sse2) return cutCrlfLinesSse2;
#endif
    return cutCrlfLinesPlain;
}

}  // namespace

namespace textcut {

// The builds are chosen once: lines of a table are cut by the hundred thousand.
void CutPieces(std::string_view s, char separator, TextPieces& out) {
    static const CutPiecesFn cut = piecesFor(blocks::Widest());
    cut(s, separator, out);
}

bool CutCrlfLines(std::string_view s, std::vector<std::string_view>& out) {
    static const CutLinesFn cut = linesFor(blocks::Widest());
    return cut(s, out);
}

void CutPieces(std::string_view s, char separator, TextPieces& out, platform::blocks::Build build) {
    piecesFor(build)(s, separator, out);
}

bool CutCrlfLines(std::string_view s, std::vector<std::string_view>& out, platform::blocks::Build build) {
    return linesFor(build)(s, out);
}

}  // namespace textcut

}  // namespace tavimoor
