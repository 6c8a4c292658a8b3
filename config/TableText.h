#pragma once
// The pass that turns a stored table into rows: its text (unscrambled on the platforms that store it
// scrambled) and its cut into rows and cells, every CR left out, made together.
//
// It gives exactly what the general helpers give — ResEncoder::DecodeTxt, then Helper::GetLines and
// Helper::GetCells on every line — in one pass over the blocks of both (content/Unscramble.h,
// platform/core/BlockScan.h), sixty-four bytes at a time and without a string per piece: a
// table of tens of megabytes is read at start-up on the main thread, and a large one is cut in
// parts on a few threads at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/BlockScan.h"

namespace tavimoor {
class ResEncoder;
}

namespace tavimoor::table {

// Storage for the big arrays of a table. Large blocks are asked for in huge pages: a table of tens
// of megabytes otherwise spends more time in page faults than in being cut.
void* AllocateBlock(size_t bytes);
void FreeBlock(void* block);

// A growable array of plain values that, unlike std::vector and std::string, does not fill what it
// grows with zeroes first: every element is written once, by whoever fills it.
template <class T>
class Buffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    Buffer() = default;
    Buffer(Buffer&& other) noexcept { swap(other); }
    Buffer& operator=(Buffer&& other) noexcept {
        Buffer(std::move(other)).swap(*this);
        return *this;
    }
    ~Buffer() { FreeBlock(data_); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

    void reserve(size_t n) {
        if (n <= capacity_) return;
        T* grown = static_cast<T*>(AllocateBlock(n * sizeof(T)));
        if (size_ != 0) std::memcpy(grown, data_, size_ * sizeof(T));
        FreeBlock(data_);
        data_ = grown;
        capacity_ = n;
    }
    // New elements are left as they are in memory.
    void resizeUninitialized(size_t n) {
        if (n > capacity_) reserve(std::max(n, capacity_ * 2));
        size_ = n;
    }
    void push_back(T value) {
        if (size_ == capacity_) reserve(std::max<size_t>(16, capacity_ * 2));
        data_[size_++] = value;
    }
    // Keeps the block for the next fill.
    void clear() { size_ = 0; }

private:
    void swap(Buffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The cells of a stretch of rows as offsets into the text. Row r of the stretch holds cells
// rowFirstCell[r] .. rowFirstCell[r+1]-1; a cell ends one byte before the next cell of its row
// starts, the last one at rowEnds[r].
struct Rows {
    Buffer<uint32_t> cellStarts;
    Buffer<uint32_t> rowFirstCell;  // one entry per row, and a last one
    Buffer<uint32_t> rowEnds;
};

// The cells of a text: its rows in one stretch, or, for a large text cut in parts side by side, in
// one stretch per part, in order. A new cut reuses the blocks of the one it replaces.
struct Cut {
    std::vector<Rows> parts;
    std::vector<uint32_t> firstRows{0};  // the first row of every part, then the number of rows
    // 1-based numbers of the empty lines, the piece after a final line feed not counted.
    std::vector<uint32_t> emptyLines;

    size_t rowCount() const { return firstRows.back(); }

    // A row of the text, found once for all its cells.
    struct Row {
        const Rows* rows;
        size_t at;  // the row in its stretch

        uint32_t cellCount() const { return rows->rowFirstCell[at + 1] - rows->rowFirstCell[at]; }
        // Cell `cell` (below `count`, the row's cellCount) as it lies in `text`.
        std::string_view cell(std::string_view text, uint32_t cell, uint32_t count) const {
            const uint32_t k = rows->rowFirstCell[at] + cell;
            const uint32_t begin = rows->cellStarts[k];
            const uint32_t end = cell + 1 < count ? rows->cellStarts[k + 1] - 1 : rows->rowEnds[at];
            return text.substr(begin, end - begin);
        }
    };
    // Row `row`, below rowCount().
    Row row(size_t row) const {
        size_t part = 0;
        while (row >= firstRows[part + 1]) ++part;
        return {&parts[part], row - firstRows[part]};
    }
};

// Copies `stored` into `text` — with `unscramble`, unscrambled as its DecodeTxt does it — and
// cuts the copy as CutText does, every CR of the (unscrambled) text left out of the rows. The CRs
// are taken out of `text` too, except when every one of them comes right before a line feed: then
// they stay where they are, outside every cell. Throws std::runtime_error when the copy would be
// 4 GiB or more.
void CopyAndCutText(std::string_view stored, const ResEncoder* unscramble, Buffer<char>& text, Cut& cut);

// Cuts a text into rows: lines at LF, cells at tab, empty lines left out. False, with `cut` left
// empty, when the text holds a CR (it has to go through CopyAndCutText). Throws std::runtime_error
// for a text of 4 GiB or more.
bool CutText(std::string_view text, Cut& cut);

// Both of them choose their build by the processor and, for a large text, cut it in parts side by
// side, one thread each. The tests choose for themselves: any build this processor runs, and parts
// of texts of any size.
struct PassChoice {
    platform::blocks::Build build;  // one of platform::blocks::BuildsHere()
    size_t parts;                   // at most this many parts; 0 or 1: one pass
};
void CopyAndCutText(std::string_view stored, const ResEncoder* unscramble, Buffer<char>& text, Cut& cut, PassChoice how);
bool CutText(std::string_view text, Cut& cut, PassChoice how);

}  // namespace tavimoor::table
