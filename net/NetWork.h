#pragma once
// A server session: one connector and one protocol for one server. Start, stop, update and send
// belong on the main thread; OnReceiveData and most OnStateChange calls arrive on I/O threads.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "net/Connector.h"
#include "net/NetDefine.h"
#include "net/Protocol.h"

namespace tavimoor {

// Shared ownership is how the script binding holds host objects; the session kinds' instances are
// owned that way (and never released).
class NetWork : public std::enable_shared_from_this<NetWork> {
public:
    // Every protocol the session starts holds and delivers within `limits`.
    explicit NetWork(ProtocolLimits limits = {}) : m_Limits(limits) {}
    virtual ~NetWork();

    NetWork(const NetWork&) = delete;
    NetWork& operator=(const NetWork&) = delete;

    const std::string& IP() const { return m_sIP; }
    int32_t Port() const { return m_nPort; }
    bool IsWorking() const;
    // The connector's reason of its last stop, readable as soon as IsWorking is false (also in the
    // frame a failure on an I/O thread stopped it). Without a connector: the reason recorded when
    // the last one was dropped by StopNetWork, NE_None before the first start.
    eNetError LastNetError() const;

    // Closes any previous connection, then connects anew with a fresh protocol. A name that does
    // not resolve throws; the session then keeps the new protocol and no connector.
    void StartNetWork(const std::string& ip, int32_t port);
    // Drops the protocol (undelivered messages are lost), then stops and drops the connector.
    void StopNetWork(eNetError err, const std::string& txt);
    // Delivers queued messages within the protocol's per-call budget, lets a paused reader go on
    // once there is room, and ends an idle connection (IdleTimeOut); deltaTime is unused.
    void Update(float deltaTime);
    // Sends `msg` wrapped in the envelope; dropped silently without a connector.
    void SendRPC(const google::protobuf::Message& msg);
    void SendData(std::span<const uint8_t> byData);

    // A handler registered for scripts: kept by the session (one per method, a later one replaces
    // the earlier) and registered into every new protocol by the session kind's InitialProtocol.
    // Takes effect from the next StartNetWork, so the protocol's map is never written while the
    // I/O threads read it.
    void RegisterScriptMsg(std::string method, ProtocolHandler handler);

    // Seconds a Working connection may go without receiving a whole frame before Update stops it
    // with NE_TimeOut; 0 (the default) never does. Time spent paused because the game has not taken
    // the queued messages does not count. Checked by Update, so it takes effect there.
    float IdleTimeOut() const { return m_IdleTimeOut; }
    // Throws std::invalid_argument for a negative or non-finite value.
    void SetIdleTimeOut(float seconds);

    // The current protocol (nullptr when idle); for tests and diagnostics.
    std::shared_ptr<Protocol> CurrentProtocol() const;
    const ProtocolLimits& Limits() const { return m_Limits; }

protected:
    // Only from within InitialProtocol.
    void RegisterMsg(std::string msgType, ProtocolHandler h);
    // Registers every script handler into the current protocol.
    void RegisterScriptHandlers();

    // Ends the connection with no more callbacks, waiting for one still running on an I/O thread.
    // A class that overrides OnStateChange or OnReceiveData calls it in its destructor: the I/O
    // threads call those virtuals, and must be done before the derived part of the object goes.
    void ReleaseConnector();

    virtual void InitialProtocol() {}
    virtual void OnStateChange(eNetState netState) {}
    // Answers false when the protocol's queue is full: the connector then stops reading. `data`
    // is valid for the duration of the call only.
    virtual bool OnReceiveData(std::span<const uint8_t> data);

private:
    const ProtocolLimits m_Limits;
    std::unique_ptr<Connector> m_Connector;
    // Read by OnReceiveData on I/O threads while the main thread may replace it.
    std::shared_ptr<Protocol> m_Protocol;
    std::string m_sIP;
    int32_t m_nPort = 0;

    mutable std::mutex m_ProtocolLock;  // guards m_Protocol; never held while calling out
    eNetError m_DroppedNetError = eNetError::NE_None;
    float m_IdleTimeOut = 0;
    std::vector<std::pair<std::string, ProtocolHandler>> m_ScriptHandlers;
};

}  // namespace tavimoor
