#include "net/Envelope.h"

#include <google/protobuf/wire_format_lite.h>

#include "proto/Records.h"
#include "proto/pb_game.pb.h"

namespace tavimoor {

namespace {

using google::protobuf::internal::WireFormatLite;

constexpr uint32_t kMethod = pb_game::Server_Request::kMethodFieldNumber;
constexpr uint32_t kSerializedRequest = pb_game::Server_Request::kSerializedRequestFieldNumber;
constexpr uint32_t kCheck = pb_game::Server_Request::kCheckFieldNumber;
// libprotobuf's default nesting limit, which also bounds groups inside unknown fields.
constexpr int kRecursionLimit = 100;
// Largest length libprotobuf's parser accepts (INT_MAX less its slop bytes).
constexpr uint32_t kMaxLength = INT32_MAX - 16;

// A cursor over the wire format with the limits of libprotobuf's generated parser: tags of at most
// 5 bytes, varints of at most 10, lengths of at most 5 bytes and kMaxLength.
class Wire {
public:
    explicit Wire(std::span<const uint8_t> data) : m_Data(data) {}

    bool AtEnd() const { return m_Pos == m_Data.size(); }
    std::size_t Pos() const { return m_Pos; }

    bool Tag(uint32_t& tag) { return Varint(tag, 5); }

    bool Varint64() {
        uint32_t ignored = 0;
        return Varint(ignored, 10);
    }

    bool Length(uint32_t& length) {
        const std::size_t start = m_Pos;
        if (!Varint(length, 5)) return false;
        // A fifth byte may add only 3 more bits: lengths stop below 2 GiB.
        if (m_Pos - start == 5 && m_Data[m_Pos - 1] >= 8) return false;
        return length <= kMaxLength;
    }

    bool Take(std::size_t count, std::span<const uint8_t>& out) {
        if (m_Data.size() - m_Pos < count) return false;
        out = m_Data.subspan(m_Pos, count);
        m_Pos += count;
        return true;
    }

    // Skips one field of an unknown number; `depth` counts the groups still allowed.
    bool Skip(uint32_t tag, int depth) {
        std::span<const uint8_t> ignored;
        uint32_t length = 0;
        switch (WireFormatLite::GetTagWireType(tag)) {
            case WireFormatLite::WIRETYPE_VARINT: return Varint64();
            case WireFormatLite::WIRETYPE_FIXED64: return Take(8, ignored);
            case WireFormatLite::WIRETYPE_FIXED32: return Take(4, ignored);
            case WireFormatLite::WIRETYPE_LENGTH_DELIMITED: return Length(length) && Take(length, ignored);
            case WireFormatLite::WIRETYPE_START_GROUP: {
                if (--depth < 0) return false;
                for (;;) {
                    uint32_t inner = 0;
                    if (!Tag(inner) || inner == 0) return false;
                    if (WireFormatLite::GetTagWireType(inner) == WireFormatLite::WIRETYPE_END_GROUP)
                        return inner == tag + 1;  // the end of this very group
                    if (WireFormatLite::GetTagFieldNumber(inner) == 0 || !Skip(inner, depth)) return false;
                }
            }
            default: return false;  // a stray end-group, or wire types 6 and 7
        }
    }

private:
    // Little-endian base-128, at most `maxBytes` bytes, the value kept modulo 2^32.
    bool Varint(uint32_t& value, int maxBytes) {
        value = 0;
        for (int i = 0; i < maxBytes; ++i) {
            if (m_Pos == m_Data.size()) return false;
            const uint8_t byte = m_Data[m_Pos++];
            if (i < 5) value |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
            if (byte < 0x80) return true;
        }
        return false;
    }

    std::span<const uint8_t> m_Data;
    std::size_t m_Pos = 0;
};

}  // namespace

bool DecodeEnvelope(std::span<const uint8_t> body, EnvelopeView& out, std::string& error) {
    out = {};
    error.clear();
    Wire wire(body);
    auto fail = [&](const char* what) {
        error = std::string(what) + " at byte " + std::to_string(wire.Pos()) + " of " + std::to_string(body.size());
        out = {};
        return false;
    };
    while (!wire.AtEnd()) {
        uint32_t tag = 0;
        if (!wire.Tag(tag) || tag == 0) return fail("invalid tag");
        const uint32_t field = WireFormatLite::GetTagFieldNumber(tag);
        if (field == 0) return fail("field number 0");
        const bool delimited = WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED;
        if (delimited && (field == kMethod || field == kCheck || field == kSerializedRequest)) {
            uint32_t length = 0;
            std::span<const uint8_t> value;
            if (!wire.Length(length) || !wire.Take(length, value)) return fail("truncated field");
            if (field == kSerializedRequest) {
                out.serializedRequest = value;
                continue;
            }
            // proto3 strings must be UTF-8; the generated parser refuses them otherwise.
            const char* name = field == kMethod ? "pb_game.Server_Request.Method" : "pb_game.Server_Request.Check";
            if (!WireFormatLite::VerifyUtf8String(reinterpret_cast<const char*>(value.data()),
                                                  static_cast<int>(value.size()), WireFormatLite::PARSE, name))
                return fail("invalid UTF-8");
            if (field == kMethod) out.method.assign(value.begin(), value.end());
        } else if (WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_END_GROUP ||
                   !wire.Skip(tag, kRecursionLimit)) {
            return fail("malformed field");
        }
    }
    return true;
}

std::string EncodeEnvelope(const google::protobuf::Message& record) {
    pb_game::Server_Request envelope;
    envelope.set_method(record.GetDescriptor()->full_name());
    envelope.set_serializedrequest(proto::EncodeRecord(record));
    return envelope.SerializeAsString();
}

}  // namespace tavimoor
