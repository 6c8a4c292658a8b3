#pragma once
// The envelope every frame body carries: a pb_game.Server_Request naming the record type and
// holding the record's bytes. Decoding reads the wire format in place, so the carried record is a
// view into the body rather than a second copy of it; it accepts and refuses exactly what
// pb_game::Server_Request::ParseFromArray does.
#include <cstdint>
#include <span>
#include <string>

#include <google/protobuf/message.h>

namespace tavimoor {

struct EnvelopeView {
    std::string method;                        // Method (field 1)
    std::span<const uint8_t> serializedRequest;  // SerializedRequest (field 2), into the decoded body
};

// True when `body` is a valid Server_Request; `error` then stays empty. On failure `error`
// describes where the wire data broke off.
bool DecodeEnvelope(std::span<const uint8_t> body, EnvelopeView& out, std::string& error);

// Method = the full name of `record`'s type, SerializedRequest = its bytes; fields 3 and 4 are
// never written.
std::string EncodeEnvelope(const google::protobuf::Message& record);

}  // namespace tavimoor
