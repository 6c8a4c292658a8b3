#include "net/FrameAssembler.h"

#include <cassert>
#include <cstring>

namespace tavimoor {

FrameAssembler::FrameAssembler() : m_byReceiveBuf(new uint8_t[NetDefine::BUFFER_LENGTH]) {}

void FrameAssembler::Reset() {
    m_readHeadSize = 0;
    m_BufferInfo = {};
    m_ReadingHead = true;
}

std::span<uint8_t> FrameAssembler::NextTarget() {
    if (m_ReadingHead) {
        return {m_byHead + m_readHeadSize, static_cast<std::size_t>(NetDefine::HEAD_LENGTH - m_readHeadSize)};
    }
    return {m_byReceiveBuf.get() + m_BufferInfo.nReadSize,
            static_cast<std::size_t>(m_BufferInfo.nBufferSize - m_BufferInfo.nReadSize)};
}

FrameAssembler::Step FrameAssembler::Consume(std::size_t count) {
    assert(count > 0 && count <= NextTarget().size());
    Step step;
    if (m_ReadingHead) {
        m_readHeadSize += static_cast<int32_t>(count);
        if (m_readHeadSize < NetDefine::HEAD_LENGTH) return step;

        const uint32_t raw = uint32_t(m_byHead[0]) | uint32_t(m_byHead[1]) << 8 | uint32_t(m_byHead[2]) << 16 |
                             uint32_t(m_byHead[3]) << 24;
        // Widened so that a header near INT32_MAX cannot overflow when OPCODE_LENGTH is added.
        const int64_t length = int64_t(static_cast<int32_t>(raw)) + NetDefine::OPCODE_LENGTH;
        m_BufferInfo = {static_cast<int32_t>(length), 0};
        if (length <= 0 || length >= NetDefine::BUFFER_LENGTH) {
            step.kind = Step::Kind::BadLength;
            step.length = static_cast<int32_t>(length);
            return step;
        }
        m_ReadingHead = false;
        return step;
    }

    m_BufferInfo.nReadSize += static_cast<int32_t>(count);
    if (m_BufferInfo.nReadSize < m_BufferInfo.nBufferSize) return step;

    step.kind = Step::Kind::Body;
    step.body.assign(m_byReceiveBuf.get(), m_byReceiveBuf.get() + m_BufferInfo.nBufferSize);
    Reset();
    return step;
}

std::vector<uint8_t> BuildFrame(std::span<const uint8_t> body) {
    const auto value = static_cast<uint32_t>(static_cast<int32_t>(body.size()) - NetDefine::OPCODE_LENGTH);
    std::vector<uint8_t> frame(NetDefine::HEAD_LENGTH + body.size());
    frame[0] = static_cast<uint8_t>(value);
    frame[1] = static_cast<uint8_t>(value >> 8);
    frame[2] = static_cast<uint8_t>(value >> 16);
    frame[3] = static_cast<uint8_t>(value >> 24);
    if (!body.empty()) std::memcpy(frame.data() + NetDefine::HEAD_LENGTH, body.data(), body.size());
    return frame;
}

}  // namespace tavimoor
