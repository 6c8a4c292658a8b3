// Arbitrary byte streams in arbitrary chunks through the frame assembler, and every body it
// delivers through the envelope decoder and the protocol. Three oracles: the assembler must cut the
// stream exactly as a plain reference reading of the frame format does, the in-place envelope
// decoder must agree with libprotobuf's generated parser, and nothing may crash or leak.
//
// Input: two bytes seed the chunk sizes, the rest is the stream as it arrives on the socket.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include <google/protobuf/stubs/logging.h>

#include "net/Envelope.h"
#include "net/FrameAssembler.h"
#include "net/Protocol.h"
#include "platform/core/Log.h"
#include "proto/pb_game.pb.h"

namespace {

using tavimoor::NetDefine;
using Bytes = std::vector<uint8_t>;

// The frame format read the obvious way: bodies in order, stopping at the first bad length.
std::vector<Bytes> ReferenceBodies(std::span<const uint8_t> s) {
    std::vector<Bytes> bodies;
    std::size_t pos = 0;
    while (s.size() - pos >= 4) {
        const int32_t len =
            static_cast<int32_t>(uint32_t(s[pos]) | uint32_t(s[pos + 1]) << 8 | uint32_t(s[pos + 2]) << 16 |
                                 uint32_t(s[pos + 3]) << 24) +
            NetDefine::OPCODE_LENGTH;
        if (len <= 0 || len >= NetDefine::BUFFER_LENGTH) break;
        if (s.size() - pos - 4 < static_cast<std::size_t>(len)) break;
        bodies.emplace_back(s.begin() + pos + 4, s.begin() + pos + 4 + len);
        pos += 4 + static_cast<std::size_t>(len);
    }
    return bodies;
}

void CheckEnvelope(const Bytes& body) {
    tavimoor::EnvelopeView view;
    std::string error;
    const bool ours = tavimoor::DecodeEnvelope(body, view, error);
    pb_game::Server_Request expected;
    const bool theirs = expected.ParseFromArray(body.data(), static_cast<int>(body.size()));
    if (ours != theirs) std::abort();
    if (ours && (view.method != expected.method() ||
                 std::string(view.serializedRequest.begin(), view.serializedRequest.end()) !=
                     expected.serializedrequest()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tavimoor::FrameAssembler* frames = [] {
        platform::Log::SetConsoleEnabled(false);
        google::protobuf::SetLogHandler(nullptr);
        return new tavimoor::FrameAssembler();
    }();
    if (size < 2) return 0;
    uint32_t seed = uint32_t(data[0]) << 8 | data[1];
    const std::span<const uint8_t> stream(data + 2, size - 2);

    tavimoor::Protocol protocol;
    int delivered = 0;
    for (const char* method : {"pb_game.Task", "pb_game.Account", "pb_game.Server_ResponseError", "pb_game.Nope"})
        protocol.RegisterMsg(method, [&](const google::protobuf::Message&) { ++delivered; });

    frames->Reset();
    std::vector<Bytes> bodies;
    bool stopped = false;
    std::size_t pos = 0;
    while (pos < stream.size() && !stopped) {
        seed = seed * 1103515245u + 12345u;
        std::size_t chunk = std::min<std::size_t>(1 + (seed >> 16) % 64, stream.size() - pos);
        while (chunk > 0 && !stopped) {
            const auto target = frames->NextTarget();
            if (target.empty()) std::abort();
            const std::size_t n = std::min(chunk, target.size());
            std::memcpy(target.data(), stream.data() + pos, n);
            pos += n;
            chunk -= n;
            frames->Commit(n);
            for (auto step = frames->Next(); step.kind != tavimoor::FrameAssembler::Step::Kind::NeedMore;
                 step = frames->Next()) {
                if (step.kind == tavimoor::FrameAssembler::Step::Kind::BadLength) {
                    stopped = true;
                    break;
                }
                Bytes body(step.body.begin(), step.body.end());
                CheckEnvelope(body);
                protocol.ReceiveProtocol(step.body);
                bodies.push_back(std::move(body));
            }
        }
    }
    if (bodies != ReferenceBodies(stream)) std::abort();
    protocol.ProcessMsg();
    if (static_cast<std::size_t>(delivered) > bodies.size()) std::abort();
    return 0;
}
