#include "net/Protocol.h"

#include "net/Envelope.h"
#include "net/NetTool.h"
#include "proto/Records.h"

#include <utility>

namespace tavimoor {

void Protocol::RegisterMsg(std::string msgType, ProtocolHandler h) {
    mProtocolHandlers.insert_or_assign(std::move(msgType), std::move(h));
}

bool Protocol::ReceiveProtocol(std::span<const uint8_t> data) {
    EnvelopeView envelope;
    std::string error;
    if (!DecodeEnvelope(data, envelope, error)) {
        NetTool::LogError("ProtoBuf Deserialize pb_game.Server_Request Failed:" + error);
        return true;
    }
    const std::string& method = envelope.method;
    if (mProtocolHandlers.find(method) == mProtocolHandlers.end()) {
        NetTool::LogWarning("unknown protocol type:" + method);
        return true;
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
        return true;
    }
    Queued queued{{method, std::move(record)}, data.size()};
    std::lock_guard l(m_QueueLock);
    if (m_Closed) return true;
    ProtocolMsgs.push_back(std::move(queued));
    m_QueuedBytes += data.size();
    if (ProtocolMsgs.size() < m_Limits.queueMaxMessages && m_QueuedBytes < m_Limits.queueMaxBytes) return true;
    m_Full = true;
    return false;
}

void Protocol::ProcessMsg() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline;  // read once there is something to deliver: an idle call costs no clock
    for (int32_t delivered = 0;;) {
        ProtocolMsg msg;
        {
            std::lock_guard l(m_QueueLock);
            if (m_Closed || ProtocolMsgs.empty()) return;
            msg = std::move(ProtocolMsgs.front().msg);
            m_QueuedBytes -= ProtocolMsgs.front().bytes;
            ProtocolMsgs.pop_front();
            // Half the limits, not just below them: the reader is woken once per burst, not per message.
            if (m_Full && ProtocolMsgs.size() <= m_Limits.queueMaxMessages / 2 &&
                m_QueuedBytes <= m_Limits.queueMaxBytes / 2) {
                m_Full = false;
                m_Room = true;
            }
        }
        if (delivered == 0) deadline = Clock::now() + m_Limits.dispatchMaxTime;
        // Handlers exist for every queued method: ReceiveProtocol queues nothing else.
        mProtocolHandlers.at(msg.method)(*msg.msg);
        if (++delivered >= m_Limits.dispatchMaxMessages || Clock::now() >= deadline) return;
    }
}

bool Protocol::TakeRoomSignal() {
    std::lock_guard l(m_QueueLock);
    return std::exchange(m_Room, false);
}

void Protocol::Close() {
    std::deque<Queued> dropped;
    {
        std::lock_guard l(m_QueueLock);
        m_Closed = true;
        dropped.swap(ProtocolMsgs);
        m_QueuedBytes = 0;
    }
}

std::size_t Protocol::QueuedCount() const {
    std::lock_guard l(m_QueueLock);
    return ProtocolMsgs.size();
}

std::size_t Protocol::QueuedBytes() const {
    std::lock_guard l(m_QueueLock);
    return m_QueuedBytes;
}

std::string Protocol::BuildEnvelope(const google::protobuf::Message& msg) { return EncodeEnvelope(msg); }

}  // namespace tavimoor
