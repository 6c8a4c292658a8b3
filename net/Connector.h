#pragma once
// One TCP client connection to one server endpoint, exchanging length-prefixed frames.
//
// Completions run on the network I/O threads (NetThreads). Start, send and stop may be called from
// any thread, typically the main one. State changes reach OnStateChange in order: a state stored
// and notified is never overtaken by a later change on another thread. Bodies reach
// OnReceiveData one at a time in arrival order, on an I/O thread; when it answers false the
// connector delivers no more and stops reading (so TCP holds the sender back) until ResumeReceive,
// keeping the bytes it has already read. Once the destructor has returned, neither callback runs
// again, and none is running.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/NetDefine.h"

namespace tavimoor {

class Connector {
public:
    using StateCallback = std::function<void(eNetState)>;
    // Answers whether the owner takes more bodies now; false pauses reading until ResumeReceive.
    // The body lies in the connector's receive buffer and is valid for the duration of the call
    // only: an owner that keeps it copies it.
    using DataCallback = std::function<bool(std::span<const uint8_t>)>;

    // Resolves `sIP` (literal address or host name) now, keeping the first address. Throws
    // std::runtime_error when it does not resolve, std::invalid_argument for a port outside 0..65535.
    // The state starts as None without a notification.
    Connector(std::string sIP, int32_t nPort, StateCallback onStateChange, DataCallback onReceiveData);
    // StopConnect(NE_None, "") and then drops both callbacks.
    ~Connector();
    // Drops both callbacks, waiting for one still running on an I/O thread: after it returns the
    // connector calls its owner no more, so the owner may change what the callbacks read.
    void DropCallbacks();

    Connector(const Connector&) = delete;
    Connector& operator=(const Connector&) = delete;

    // Begins connecting; a second call while a client exists only logs a warning.
    void StartConnect();
    // Frames and queues one body; dropped silently unless Working. A length of 0 or
    // BUFFER_LENGTH or more stops the connection with NE_WriteBufferOverflow.
    void SendToServer(std::span<const uint8_t> byData);
    // Closes the connection and records `reason`; ignored when not started.
    void StopConnect(eNetError reason, std::string_view txt);
    // Reading goes on after OnReceiveData answered false; any thread. A call that overtakes the
    // pause it answers (made while that callback is still returning) cancels the pause.
    void ResumeReceive();

    // How long reading has waited for the next body: since the last body, since Working, or
    // since reading resumed. Zero while paused by the owner and while not Working.
    std::chrono::steady_clock::duration ReceiveIdleTime() const;

    eNetState CurNetState() const;
    // The reason of the last stop, set once the stop's None notification has run: an owner notified
    // of None still reads the previous stop's reason here.
    eNetError LastNetError() const;
    // The reason of the last stop, set before the state turns None: a thread that finds the
    // connection no longer Working reads the reason of that stop here, never an older one.
    eNetError StopReason() const;

    // The resolved address in its usual text form, and the port.
    std::string ServerAddress() const;
    int32_t ServerPort() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_Impl;  // shared with pending completions, which may outlive this object
};

}  // namespace tavimoor
