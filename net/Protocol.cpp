#include "net/Protocol.h"

#include "net/NetTool.h"
#include "proto/Records.h"
#include "proto/pb_game.pb.h"

namespace tavimoor {

namespace {

// libprotobuf reports no reason for a failed parse; say what was refused.
std::string ParseFailure(std::string_view what, std::size_t size) {
    return "malformed " + std::string(what) + " (" + std::to_string(size) + " bytes)";
}

}  // namespace

void Protocol::RegisterMsg(std::string msgType, ProtocolHandler h) {
    mProtocolHandlers.insert_or_assign(std::move(msgType), std::move(h));
}

void Protocol::ReceiveProtocol(std::span<const uint8_t> data) {
    pb_game::Server_Request envelope;
    if (!envelope.ParseFromArray(data.data(), static_cast<int>(data.size()))) {
        NetTool::LogError("ProtoBuf Deserialize pb_game.Server_Request Failed:" +
                          ParseFailure("pb_game.Server_Request", data.size()));
        return;
    }
    const std::string& method = envelope.method();
    if (mProtocolHandlers.find(method) == mProtocolHandlers.end()) {
        NetTool::LogWarning("unknown protocol type:" + method);
        return;
    }
    std::unique_ptr<google::protobuf::Message> record = proto::NewRecord(method);
    std::string failure;
    if (!record) {
        failure = "no record type named " + method;
    } else if (!record->MergeFromString(envelope.serializedrequest())) {
        failure = ParseFailure(method, envelope.serializedrequest().size());
    }
    if (!failure.empty()) {
        NetTool::LogError("ProtoBuf Deserialize Failed: Type[" + method + "]\n" + failure);
        return;
    }
    ProtocolMsg msg{method, std::move(record)};
    std::lock_guard l(m_QueueLock);
    ProtocolMsgs.push_back(std::move(msg));
}

void Protocol::ProcessMsg() {
    for (;;) {
        ProtocolMsg msg;
        {
            std::lock_guard l(m_QueueLock);
            if (ProtocolMsgs.empty()) return;
            msg = std::move(ProtocolMsgs.front());
            ProtocolMsgs.pop_front();
        }
        // Handlers exist for every queued method: ReceiveProtocol queues nothing else.
        mProtocolHandlers.at(msg.method)(*msg.msg);
    }
}

std::size_t Protocol::QueuedCount() const {
    std::lock_guard l(m_QueueLock);
    return ProtocolMsgs.size();
}

std::string Protocol::BuildEnvelope(const google::protobuf::Message& msg) {
    pb_game::Server_Request envelope;
    envelope.set_method(msg.GetDescriptor()->full_name());
    envelope.set_serializedrequest(proto::EncodeRecord(msg));
    return envelope.SerializeAsString();
}

}  // namespace tavimoor
