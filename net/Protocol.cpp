#include "net/Protocol.h"

#include "net/Envelope.h"
#include "net/NetTool.h"
#include "proto/Records.h"

#include <utility>

namespace tavimoor {

namespace {

// A method name as the log shows it: a server may send megabytes of one.
std::string shown(const std::string& method) {
    constexpr std::size_t kLongest = 256;
    if (method.size() <= kLongest) return method;
    std::size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(method[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return method.substr(0, cut) + "... (" + std::to_string(method.size()) + " bytes)";
}

}  // namespace

void Protocol::RegisterMsg(std::string msgType, ProtocolHandler h) {
    mProtocolHandlers.insert_or_assign(std::move(msgType), std::move(h));
}

bool Protocol::ReceiveProtocol(std::span<const uint8_t> data) {
    EnvelopeView envelope;
    std::string error;
    if (!DecodeEnvelope(data, envelope, error))
        return drop("envelope", LineThrottle::Level::Error, "ProtoBuf Deserialize pb_game.Server_Request Failed:" + error,
                    data.size());
    const std::string& method = envelope.method;
    if (mProtocolHandlers.find(method) == mProtocolHandlers.end())
        return drop("unknown " + shown(method), LineThrottle::Level::Warning, "unknown protocol type:" + shown(method),
                    data.size());
    std::unique_ptr<google::protobuf::Message> record = proto::NewRecord(method);
    if (!record) {
        error = "no record type of the schema is named " + method;
    } else if (!record->ParseFromArray(envelope.serializedRequest.data(),
                                       static_cast<int>(envelope.serializedRequest.size()))) {
        error = "malformed " + method + " (" + std::to_string(envelope.serializedRequest.size()) + " bytes)";
    }
    if (!error.empty())
        return drop("record " + method, LineThrottle::Level::Error,
                    "ProtoBuf Deserialize Failed: Type[" + method + "]\n" + error, data.size());
    return enqueue({{method, std::move(record)}, data.size()});
}

bool Protocol::drop(std::string_view kind, LineThrottle::Level level, std::string line, std::size_t bytes) {
    m_Throttle.Log(kind, level, std::move(line));
    return enqueue({{}, bytes});
}

bool Protocol::enqueue(Queued queued) {
    const std::size_t bytes = queued.bytes;
    std::lock_guard l(m_QueueLock);
    if (m_Closed) return true;
    ProtocolMsgs.push_back(std::move(queued));
    m_QueuedBytes += bytes;
    if (ProtocolMsgs.size() < m_Limits.queueMaxMessages && m_QueuedBytes < m_Limits.queueMaxBytes) return true;
    m_Full = true;
    return false;
}

void Protocol::ProcessMsg() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline;  // read once there is something to deliver: an idle call costs no clock
    if (m_Throttle.Pending()) m_Throttle.Flush();  // counts of lines left out, once their second is over
    for (int32_t delivered = 0;; ++delivered) {
        if (delivered > 0 && (delivered >= m_Limits.dispatchMaxMessages || Clock::now() >= deadline)) return;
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
        if (!msg.msg) continue;  // a dropped body: it has had its say in the log
        // Handlers exist for every queued method: ReceiveProtocol queues nothing else.
        mProtocolHandlers.at(msg.method)(*msg.msg);
    }
}

bool Protocol::TakeRoomSignal() {
    std::lock_guard l(m_QueueLock);
    return std::exchange(m_Room, false);
}

void Protocol::Close() {
    // Declared outside the locked block, so the records are destroyed after the lock is released.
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
