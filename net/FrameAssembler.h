#pragma once
// Receive side of the frame format: a 4-byte little-endian signed length, then that many body bytes.
// The assembler owns the header buffer and the one receive buffer of BUFFER_LENGTH bytes, says where
// the next read must land, and turns the bytes obtained into complete bodies. It never reads a
// socket itself, so the connector and the fuzz target drive the same code.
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
        int32_t length = 0;          // BadLength: the announced length
        std::vector<uint8_t> body;   // Body: a fresh array of exactly the body length
    };

    FrameAssembler();

    // Back to expecting a header (a new connection).
    void Reset();

    // Where the next read must put its bytes; never empty.
    std::span<uint8_t> NextTarget();

    // Accounts for `count` bytes just read into NextTarget() (count ≤ its size, > 0).
    // After BadLength the assembler must be Reset before further use.
    Step Consume(std::size_t count);

    bool ReadingHeader() const { return m_ReadingHead; }
    const BufferInfo& Info() const { return m_BufferInfo; }

private:
    uint8_t m_byHead[NetDefine::HEAD_LENGTH] = {};
    int32_t m_readHeadSize = 0;
    std::unique_ptr<uint8_t[]> m_byReceiveBuf;
    BufferInfo m_BufferInfo;
    bool m_ReadingHead = true;
};

// One outgoing frame in a single buffer: the header for `body.size()` followed by the body.
// The caller checks the length first (1 to BUFFER_LENGTH − 1).
std::vector<uint8_t> BuildFrame(std::span<const uint8_t> body);

}  // namespace tavimoor
