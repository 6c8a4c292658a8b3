#pragma once
// Message dispatch of one connection: received bodies are decoded into records on the I/O thread,
// queued under one lock, and handed to the handler registered for their method on the main thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

#include <google/protobuf/message.h>

namespace tavimoor {

// Receives the decoded record; it is valid for the duration of the call only.
using ProtocolHandler = std::function<void(const google::protobuf::Message&)>;

struct ProtocolMsg {
    std::string method;                              // the envelope's Method
    std::unique_ptr<google::protobuf::Message> msg;  // the decoded record
};

class Protocol {
public:
    // Replaces an earlier handler of the same name. Only while the owning session sets up, before
    // its connection starts: the map is read unlocked by the I/O thread.
    void RegisterMsg(std::string msgType, ProtocolHandler h);

    // Decodes one frame body and queues the record; any failure is logged and the body dropped.
    void ReceiveProtocol(std::span<const uint8_t> data);

    // Delivers every queued message, including those that arrive meanwhile, in arrival order.
    // A handler's exception ends the call and propagates; the messages behind it stay queued.
    void ProcessMsg();

    // Discards every queued message and refuses later ones: the owning session has dropped this
    // protocol, possibly from inside one of its handlers while ProcessMsg is still running.
    void Close();

    // Messages waiting for ProcessMsg.
    std::size_t QueuedCount() const;

    // The frame body for sending `msg`: the envelope with Method = the record's full type name and
    // SerializedRequest = the record's bytes; TimeStamp and Check are never written.
    static std::string BuildEnvelope(const google::protobuf::Message& msg);

private:
    std::unordered_map<std::string, ProtocolHandler> mProtocolHandlers;
    mutable std::mutex m_QueueLock;
    std::deque<ProtocolMsg> ProtocolMsgs;  // guarded by m_QueueLock
    bool m_Closed = false;                 // guarded by m_QueueLock
};

}  // namespace tavimoor
