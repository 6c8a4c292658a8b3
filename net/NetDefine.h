#pragma once
// Frame constants, connection states and stop reasons shared by the connector and the sessions.
#include <cstdint>
#include <string_view>

namespace tavimoor {

struct NetDefine {
    // Bytes of a frame header: the body length as a little-endian signed 32-bit value.
    static constexpr int32_t HEAD_LENGTH = 4;
    // Added to a received header value to give the body length; subtracted when sending.
    static constexpr int32_t OPCODE_LENGTH = 0;
    // Every body is shorter than this; also the receive buffer and the socket buffer sizes.
    static constexpr int32_t BUFFER_LENGTH = 0x7FFFFF;
};

// There is deliberately no value 0.
enum class eNetState : int32_t { None = 1, Connecting = 2, Working = 3 };

enum class eNetError : int32_t {
    NE_None = 0,
    NE_ReadBufferOverflow = 1,
    NE_WriteBufferOverflow = 2,
    NE_WriteBufferError = 3,
    NE_OutOfWorking = 4,
    NE_TimeOut = 5,
    NE_VersionError = 6,
    NE_HeadDataError = 7,
    NE_PackDataError = 8,
};

// The member's own name ("Working", "NE_TimeOut"); "?" for a number outside the enumeration.
std::string_view ToString(eNetState state);
std::string_view ToString(eNetError error);

}  // namespace tavimoor
