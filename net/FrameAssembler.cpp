#include "net/FrameAssembler.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace tavimoor {

namespace {

// A buffer grown past this for a large frame goes back to kReadRoom once it is empty again, so one
// large frame does not pin megabytes for the rest of the connection.
constexpr std::size_t kKeepAtMost = std::size_t(1) << 20;
// Large enough for the largest frame: its header and BUFFER_LENGTH − 1 body bytes.
constexpr std::size_t kLargestFrame = NetDefine::HEAD_LENGTH + NetDefine::BUFFER_LENGTH - 1;

}  // namespace

FrameAssembler::FrameAssembler() { Reallocate(kReadRoom); }

void FrameAssembler::Reset() {
    m_Begin = 0;
    m_End = 0;
    if (m_Capacity > kKeepAtMost) Reallocate(kReadRoom);
}

void FrameAssembler::Reallocate(std::size_t capacity) {
    // Not zero-filled: every byte is written by a read before it is looked at.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[capacity]);
    const std::size_t held = m_End - m_Begin;
    if (held > 0) std::memcpy(buffer.get(), m_byReceiveBuf.get() + m_Begin, held);
    m_byReceiveBuf = std::move(buffer);
    m_Capacity = capacity;
    m_Begin = 0;
    m_End = held;
}

int64_t FrameAssembler::AnnouncedLength() const {
    const uint8_t* h = m_byReceiveBuf.get() + m_Begin;
    const uint32_t raw = uint32_t(h[0]) | uint32_t(h[1]) << 8 | uint32_t(h[2]) << 16 | uint32_t(h[3]) << 24;
    // Widened so that a header near INT32_MAX cannot overflow when OPCODE_LENGTH is added.
    return int64_t(static_cast<int32_t>(raw)) + NetDefine::OPCODE_LENGTH;
}

bool FrameAssembler::ReadingHeader() const { return m_End - m_Begin < static_cast<std::size_t>(NetDefine::HEAD_LENGTH); }

BufferInfo FrameAssembler::Info() const {
    if (ReadingHeader()) return {};
    const int64_t length = AnnouncedLength();
    const auto read = static_cast<int64_t>(m_End - m_Begin) - NetDefine::HEAD_LENGTH;
    return {static_cast<int32_t>(length), static_cast<int32_t>(std::clamp<int64_t>(read, 0, std::max<int64_t>(length, 0)))};
}

std::span<uint8_t> FrameAssembler::NextTarget() {
    if (m_Begin == m_End) {
        Reset();
    } else if (m_Begin > 0) {
        // Only the partial frame moves, and only once: it stays at the front until it is whole.
        std::memmove(m_byReceiveBuf.get(), m_byReceiveBuf.get() + m_Begin, m_End - m_Begin);
        m_End -= m_Begin;
        m_Begin = 0;
    }
    std::size_t needed = m_End + 1;
    if (!ReadingHeader()) {
        const int64_t length = AnnouncedLength();
        if (length > 0 && length < NetDefine::BUFFER_LENGTH)
            needed = std::max(needed, NetDefine::HEAD_LENGTH + static_cast<std::size_t>(length));
    }
    if (needed > m_Capacity) Reallocate(std::max(needed, std::min(2 * m_Capacity, kLargestFrame)));
    return {m_byReceiveBuf.get() + m_End, m_Capacity - m_End};
}

void FrameAssembler::Commit(std::size_t count) {
    assert(count <= m_Capacity - m_End);
    m_End += count;
}

FrameAssembler::Step FrameAssembler::Next() {
    Step step;
    if (ReadingHeader()) return step;
    const int64_t length = AnnouncedLength();
    if (length <= 0 || length >= NetDefine::BUFFER_LENGTH) {
        step.kind = Step::Kind::BadLength;
        step.length = static_cast<int32_t>(length);
        return step;
    }
    const std::size_t frame = NetDefine::HEAD_LENGTH + static_cast<std::size_t>(length);
    if (m_End - m_Begin < frame) return step;
    step.kind = Step::Kind::Body;
    step.body = {m_byReceiveBuf.get() + m_Begin + NetDefine::HEAD_LENGTH, static_cast<std::size_t>(length)};
    m_Begin += frame;
    return step;
}

namespace {

void PutHeader(uint8_t* at, std::size_t bodySize) {
    const auto value = static_cast<uint32_t>(static_cast<int32_t>(bodySize) - NetDefine::OPCODE_LENGTH);
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace

std::vector<uint8_t> BuildFrame(std::span<const uint8_t> body) {
    std::vector<uint8_t> frame;
    AppendFrame(frame, body);
    return frame;
}

void AppendFrame(std::vector<uint8_t>& out, std::span<const uint8_t> body) {
    uint8_t head[NetDefine::HEAD_LENGTH];
    PutHeader(head, body.size());
    out.insert(out.end(), head, head + NetDefine::HEAD_LENGTH);
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace tavimoor
