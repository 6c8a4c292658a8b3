#include "net/Envelope.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "proto/Records.h"
#include "proto/pb_game.pb.h"

namespace tavimoor {

namespace {

using google::protobuf::internal::WireFormatLite;

constexpr int kMethod = pb_game::Server_Request::kMethodFieldNumber;
constexpr int kSerializedRequest = pb_game::Server_Request::kSerializedRequestFieldNumber;
constexpr int kCheck = pb_game::Server_Request::kCheckFieldNumber;

// A length-delimited field's length; anything beyond the remaining input fails later when read.
bool ReadLength(google::protobuf::io::CodedInputStream& in, int& length) {
    uint32_t raw = 0;
    if (!in.ReadVarint32(&raw) || raw > static_cast<uint32_t>(INT32_MAX)) return false;
    length = static_cast<int>(raw);
    return true;
}

}  // namespace

bool DecodeEnvelope(std::span<const uint8_t> body, EnvelopeView& out, std::string& error) {
    out = {};
    error.clear();
    const int size = static_cast<int>(body.size());
    google::protobuf::io::CodedInputStream in(body.data(), size);
    auto fail = [&](const char* what) {
        error = std::string(what) + " at byte " + std::to_string(in.CurrentPosition()) + " of " + std::to_string(size);
        out = {};
        return false;
    };
    for (;;) {
        const int start = in.CurrentPosition();
        const uint32_t tag = in.ReadTag();
        if (tag == 0) {
            if (start == size) return true;
            return fail("invalid tag");
        }
        const int field = static_cast<int>(WireFormatLite::GetTagFieldNumber(tag));
        const bool delimited = WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED;
        if (field == 0) return fail("field number 0");
        if (delimited && (field == kMethod || field == kCheck)) {
            int length = 0;
            std::string text;
            if (!ReadLength(in, length) || !in.ReadString(&text, length)) return fail("truncated string");
            // proto3 strings must be UTF-8; the generated parser refuses them otherwise.
            const char* name = field == kMethod ? "pb_game.Server_Request.Method" : "pb_game.Server_Request.Check";
            if (!WireFormatLite::VerifyUtf8String(text.data(), length, WireFormatLite::PARSE, name))
                return fail("invalid UTF-8");
            if (field == kMethod) out.method = std::move(text);
        } else if (delimited && field == kSerializedRequest) {
            int length = 0;
            if (!ReadLength(in, length)) return fail("truncated length");
            const int at = in.CurrentPosition();
            if (!in.Skip(length)) return fail("truncated bytes");
            out.serializedRequest = body.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
        } else if (!WireFormatLite::SkipField(&in, tag)) {
            return fail("malformed field");
        }
    }
}

std::string EncodeEnvelope(const google::protobuf::Message& record) {
    pb_game::Server_Request envelope;
    envelope.set_method(record.GetDescriptor()->full_name());
    envelope.set_serializedrequest(proto::EncodeRecord(record));
    return envelope.SerializeAsString();
}

}  // namespace tavimoor
