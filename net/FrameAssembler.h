#pragma once
// Receive side of the frame format: a 4-byte little-endian signed length, then that many body bytes.
// The assembler keeps one growing buffer: each read lands after the bytes already there (as much as
// has arrived), every whole frame is then cut out of it in place, and a partial frame stays for the
// next read. The buffer is reused, so a steady stream of frames costs no allocation. It never reads
// a socket itself, so the connector and the fuzz target drive the same code.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "net/NetDefine.h"

namespace tavimoor {

// Progress of the body being read.
struct BufferInfo {
    int32_t nBufferSize = 0;  // body length announced by the header
    int32_t nReadSize = 0;    // body bytes read so far
};

class FrameAssembler {
public:
    struct Step {
        enum class Kind { NeedMore, BadLength, Body };
        Kind kind = Kind::NeedMore;
        int32_t length = 0;               // BadLength: the announced length
        std::span<const uint8_t> body;    // Body: inside the buffer, valid until the next NextTarget or Reset
    };

    // Room a read gets at least, and what the buffer starts with and returns to once a large frame
    // has passed.
    static constexpr std::size_t kReadRoom = 64 * 1024;

    FrameAssembler();

    // Drops every byte held (a new connection).
    void Reset();

    // Where the next read must put its bytes: the free room after the bytes held; never empty.
    // Moves a partial frame to the front of the buffer first, and grows the buffer so that a frame
    // whose header has arrived fits whole. Invalidates the body of the last Step.
    std::span<uint8_t> NextTarget();

    // Accounts for `count` bytes just read into NextTarget() (count ≤ its size).
    void Commit(std::size_t count);

    // The next whole frame among the bytes held, in order. NeedMore when no whole frame is left;
    // BadLength for a header announcing a length outside 1 .. BUFFER_LENGTH − 1, after which the
    // assembler must be Reset before further use.
    Step Next();

    // True while the bytes after the last whole frame do not hold a complete header, so a read
    // failing now fails inside (or before) a header rather than inside a body.
    bool ReadingHeader() const;
    // The frame being assembled; zero while ReadingHeader().
    BufferInfo Info() const;
    // Bytes the buffer can hold now; for tests of its reuse.
    std::size_t Capacity() const { return m_Capacity; }

private:
    // The body length announced by the header at m_Begin; only when ReadingHeader() is false.
    int64_t AnnouncedLength() const;
    void Reallocate(std::size_t capacity);

    std::unique_ptr<uint8_t[]> m_byReceiveBuf;
    std::size_t m_Capacity = 0;
    std::size_t m_Begin = 0;  // first byte not yet handed out as a frame
    std::size_t m_End = 0;    // end of the bytes read
};

// One outgoing frame in a single buffer: the header for `body.size()` followed by the body.
// The caller checks the length first (1 to BUFFER_LENGTH − 1).
std::vector<uint8_t> BuildFrame(std::span<const uint8_t> body);
// The same frame appended to `out`, reusing its capacity.
void AppendFrame(std::vector<uint8_t>& out, std::span<const uint8_t> body);

}  // namespace tavimoor
