#include "net/Protocol.h"

#include "net/Envelope.h"
#include "net/NetTool.h"
#include "proto/Records.h"

namespace tavimoor {

void Protocol::RegisterMsg(std::string msgType, ProtocolHandler h) {
    mProtocolHandlers.insert_or_assign(std::move(msgType), std::move(h));
}

void Protocol::ReceiveProtocol(std::span<const uint8_t> data) {
    EnvelopeView envelope;
    std::string error;
    if (!DecodeEnvelope(data, envelope, error)) {
        NetTool::LogError("ProtoBuf Deserialize pb_game.Server_Request Failed:" + error);
        return;
    }
    const std::string& method = envelope.method;
    if (mProtocolHandlers.find(method) == mProtocolHandlers.end()) {
        NetTool::LogWarning("unknown protocol type:" + method);
        return;
    }
    std::unique_ptr<google::protobuf::Message> record = proto::NewRecord(method);
    if (!record) {
        error = "no record type of the schema is named " + method;
    } else if (!record->ParseFromArray(envelope.serializedRequest.data(),
                                       static_cast<int>(envelope.serializedRequest.size()))) {
        error = "malformed " + method + " (" + std::to_string(envelope.serializedRequest.size()) + " bytes)";
    }
    if (!error.empty()) {
        NetTool::LogError("ProtoBuf Deserialize Failed: Type[" + method + "]\n" + error);
        return;
    }
    ProtocolMsg msg{method, std::move(record)};
    std::lock_guard l(m_QueueLock);
    if (!m_Closed) ProtocolMsgs.push_back(std::move(msg));
}

void Protocol::ProcessMsg() {
    for (;;) {
        ProtocolMsg msg;
        {
            std::lock_guard l(m_QueueLock);
            if (m_Closed || ProtocolMsgs.empty()) return;
            msg = std::move(ProtocolMsgs.front());
            ProtocolMsgs.pop_front();
        }
        // Handlers exist for every queued method: ReceiveProtocol queues nothing else.
        mProtocolHandlers.at(msg.method)(*msg.msg);
    }
}

void Protocol::Close() {
    std::deque<ProtocolMsg> dropped;
    {
        std::lock_guard l(m_QueueLock);
        m_Closed = true;
        dropped.swap(ProtocolMsgs);
    }
}

std::size_t Protocol::QueuedCount() const {
    std::lock_guard l(m_QueueLock);
    return ProtocolMsgs.size();
}

std::string Protocol::BuildEnvelope(const google::protobuf::Message& msg) { return EncodeEnvelope(msg); }

}  // namespace tavimoor
