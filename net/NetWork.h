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
    NetWork() = default;
    virtual ~NetWork();

    NetWork(const NetWork&) = delete;
    NetWork& operator=(const NetWork&) = delete;

    const std::string& IP() const { return m_sIP; }
    int32_t Port() const { return m_nPort; }
    bool IsWorking() const;
    // The connector's reason of its last stop. Without a connector: the reason recorded when the
    // last one was dropped by StopNetWork, NE_None before the first start.
    eNetError LastNetError() const;

    // Closes any previous connection, then connects anew with a fresh protocol. A name that does
    // not resolve throws; the session then keeps the new protocol and no connector.
    void StartNetWork(const std::string& ip, int32_t port);
    // Drops the protocol (undelivered messages are lost), then stops and drops the connector.
    void StopNetWork(eNetError err, const std::string& txt);
    // Delivers the queued messages; deltaTime is unused.
    void Update(float deltaTime);
    // Sends `msg` wrapped in the envelope; dropped silently without a connector.
    void SendRPC(const google::protobuf::Message& msg);
    void SendData(std::span<const uint8_t> byData);

    // A handler registered for scripts: kept by the session (one per method, a later one replaces
    // the earlier) and registered into every new protocol by the session kind's InitialProtocol.
    // Takes effect from the next StartNetWork, so the protocol's map is never written while the
    // I/O threads read it.
    void RegisterScriptMsg(std::string method, ProtocolHandler handler);

protected:
    // Only from within InitialProtocol.
    void RegisterMsg(std::string msgType, ProtocolHandler h);
    // Registers every script handler into the current protocol.
    void RegisterScriptHandlers();

    virtual void InitialProtocol() {}
    virtual void OnStateChange(eNetState netState) {}
    virtual void OnReceiveData(std::vector<uint8_t> data);

private:
    std::shared_ptr<Protocol> CurrentProtocol() const;

    std::unique_ptr<Connector> m_Connector;
    // Read by OnReceiveData on I/O threads while the main thread may replace it.
    std::shared_ptr<Protocol> m_Protocol;
    std::string m_sIP;
    int32_t m_nPort = 0;

    mutable std::mutex m_ProtocolLock;  // guards m_Protocol; never held while calling out
    eNetError m_DroppedNetError = eNetError::NE_None;
    std::vector<std::pair<std::string, ProtocolHandler>> m_ScriptHandlers;
};

}  // namespace tavimoor
