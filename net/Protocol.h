#pragma once
// Message dispatch of one connection: received bodies are decoded into records on the I/O thread,
// queued under one lock, and handed to the handler registered for their method on the main thread.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

#include <google/protobuf/message.h>

#include "net/LineThrottle.h"

namespace tavimoor {

// Receives the decoded record; it is valid for the duration of the call only.
using ProtocolHandler = std::function<void(const google::protobuf::Message&)>;

struct ProtocolMsg {
    std::string method;                              // the envelope's Method
    std::unique_ptr<google::protobuf::Message> msg;  // the decoded record
};

// How much one connection may hold and deliver: net's build settings (build.json's Net* keys), which
// the executable hands to each session it makes. A server that sends faster than the game consumes
// is slowed down instead of freezing the frame or filling memory: each ProcessMsg call stops after
// its budget and leaves the rest queued in order, and a full queue makes the connector stop reading
// the socket until ProcessMsg has made room, so TCP's own flow control holds the sender back.
// Bodies that are dropped (no envelope, no handler, a record that does not decode) take their place
// in the queue and in the budget like delivered ones, so a flood of them is held back the same way.
struct ProtocolLimits {
    // Messages (dropped bodies included) and time one ProcessMsg call may spend (at least one
    // entry is always passed, so a slow handler still makes progress).
    int32_t dispatchMaxMessages = 1000;
    std::chrono::microseconds dispatchMaxTime{4000};
    // The queue is full at this many messages or this many body bytes, whichever comes first.
    // The message that fills it is still queued, so a single body larger than the byte limit passes.
    std::size_t queueMaxMessages = 10000;
    std::size_t queueMaxBytes = std::size_t(16) << 20;
};

class Protocol {
public:
    explicit Protocol(ProtocolLimits limits = {}) : m_Limits(limits) {}

    // Replaces an earlier handler of the same name. Only while the owning session sets up, before
    // its connection starts: the map is read unlocked by the I/O thread.
    void RegisterMsg(std::string msgType, ProtocolHandler h);

    // Decodes one frame body and queues the record; any failure is logged (alike lines at most once a
    // second, through the protocol's LineThrottle) and the body dropped, keeping its place in the
    // queue until ProcessMsg passes it.
    // Answers false when the queue is full after this body: the caller must stop reading until
    // TakeRoomSignal answers true.
    bool ReceiveProtocol(std::span<const uint8_t> data);

    // Delivers queued messages in arrival order, within the dispatch budget; the rest stays
    // queued for the next call. A handler's exception ends the call and propagates; the messages
    // behind it stay queued.
    void ProcessMsg();

    // True once after a full queue (ReceiveProtocol answered false) has drained to half its
    // limits: the reader may go on.
    bool TakeRoomSignal();

    // Discards every queued message and refuses later ones: the owning session has dropped this
    // protocol, possibly from inside one of its handlers while ProcessMsg is still running.
    void Close();

    // Entries waiting for ProcessMsg (dropped bodies included), and the bytes of their bodies.
    std::size_t QueuedCount() const;
    std::size_t QueuedBytes() const;
    const ProtocolLimits& Limits() const { return m_Limits; }

    // The frame body for sending `msg`: the envelope with Method = the record's full type name and
    // SerializedRequest = the record's bytes; TimeStamp and Check are never written.
    static std::string BuildEnvelope(const google::protobuf::Message& msg);

private:
    struct Queued {
        ProtocolMsg msg;    // msg.msg is null for a dropped body
        std::size_t bytes;  // of the body it came from
    };

    // Logs why a body was dropped and queues its place; answers as ReceiveProtocol does.
    bool drop(std::string_view kind, LineThrottle::Level level, std::string line, std::size_t bytes);
    bool enqueue(Queued queued);

    const ProtocolLimits m_Limits;
    std::unordered_map<std::string, ProtocolHandler> mProtocolHandlers;
    mutable std::mutex m_QueueLock;
    std::deque<Queued> ProtocolMsgs;  // guarded by m_QueueLock
    std::size_t m_QueuedBytes = 0;    // guarded by m_QueueLock
    bool m_Full = false;              // guarded by m_QueueLock: ReceiveProtocol answered false
    bool m_Room = false;              // guarded by m_QueueLock: the full queue has drained
    bool m_Closed = false;            // guarded by m_QueueLock
    LineThrottle m_Throttle;
};

}  // namespace tavimoor
