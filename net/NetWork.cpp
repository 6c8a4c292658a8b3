#include "net/NetWork.h"

#include <cmath>
#include <stdexcept>

#include "platform/core/Profiler.h"

namespace tavimoor {

NetWork::~NetWork() { ReleaseConnector(); }

void NetWork::ReleaseConnector() {
    // The callbacks go first, so that none still running reads this object while it changes.
    if (m_Connector) m_Connector->DropCallbacks();
    m_Connector.reset();
}

bool NetWork::IsWorking() const { return m_Connector && m_Connector->CurNetState() == eNetState::Working; }

// StopReason, not the connector's LastNetError: a stop made on an I/O thread turns IsWorking false
// before its None notification has run, and the reason must already read as that stop's.
eNetError NetWork::LastNetError() const { return m_Connector ? m_Connector->StopReason() : m_DroppedNetError; }

void NetWork::StartNetWork(const std::string& ip, int32_t port) {
    StopNetWork(eNetError::NE_None, "");
    m_sIP = ip;
    m_nPort = port;
    {
        std::lock_guard l(m_ProtocolLock);
        m_Protocol = std::make_shared<Protocol>(m_Limits);
    }
    InitialProtocol();
    m_Connector = std::make_unique<Connector>(
        m_sIP, m_nPort, [this](eNetState state) { OnStateChange(state); },
        [this](std::span<const uint8_t> data) { return OnReceiveData(data); });
    m_Connector->StartConnect();
}

void NetWork::StopNetWork(eNetError err, const std::string& txt) {
    std::shared_ptr<Protocol> dropped;
    {
        std::lock_guard l(m_ProtocolLock);
        dropped.swap(m_Protocol);
    }
    // Closed, not just released: an Update running this very call from a handler, or a body in
    // flight on an I/O thread, still holds it.
    if (dropped) dropped->Close();
    if (!m_Connector) return;
    m_Connector->StopConnect(err, txt);
    m_DroppedNetError = m_Connector->StopReason();
    m_Connector->DropCallbacks();
    m_Connector.reset();
}

void NetWork::Update(float) {
    platform::ProfileScope phase("Network dispatch");
    const std::shared_ptr<Protocol> protocol = CurrentProtocol();
    if (!protocol) return;
    // Also when a handler throws out of ProcessMsg: the room it made must still wake the reader.
    // Only for the connection the protocol belongs to: a handler may have restarted the session.
    struct AfterDispatch {
        NetWork& session;
        const std::shared_ptr<Protocol>& protocol;
        ~AfterDispatch() {
            if (protocol->TakeRoomSignal() && session.m_Connector && session.CurrentProtocol() == protocol)
                session.m_Connector->ResumeReceive();
        }
    } after{*this, protocol};
    protocol->ProcessMsg();
    if (m_IdleTimeOut > 0 && m_Connector && CurrentProtocol() == protocol &&
        m_Connector->ReceiveIdleTime() >= std::chrono::duration<float>(m_IdleTimeOut)) {
        std::string seconds = std::to_string(m_IdleTimeOut);
        seconds.erase(seconds.find_last_not_of('0') + 1);
        if (seconds.back() == '.') seconds.pop_back();
        m_Connector->StopConnect(eNetError::NE_TimeOut, "IdleTimeOut=" + seconds);
    }
}

void NetWork::SetIdleTimeOut(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0)
        throw std::invalid_argument("NetWork.IdleTimeOut must be 0 (off) or a positive number of seconds");
    m_IdleTimeOut = seconds;
}

void NetWork::SendRPC(const google::protobuf::Message& msg) {
    if (!m_Connector) return;
    const std::string body = Protocol::BuildEnvelope(msg);
    SendData({reinterpret_cast<const uint8_t*>(body.data()), body.size()});
}

void NetWork::SendData(std::span<const uint8_t> byData) {
    if (m_Connector) m_Connector->SendToServer(byData);
}

void NetWork::RegisterScriptMsg(std::string method, ProtocolHandler handler) {
    // One handler per method, as in Protocol: a script that registers again (after a restart of
    // the scripts, say) replaces its earlier handler instead of piling up behind it.
    for (auto& [known, h] : m_ScriptHandlers) {
        if (known == method) {
            h = std::move(handler);
            return;
        }
    }
    m_ScriptHandlers.emplace_back(std::move(method), std::move(handler));
}

void NetWork::RegisterMsg(std::string msgType, ProtocolHandler h) {
    if (std::shared_ptr<Protocol> protocol = CurrentProtocol()) protocol->RegisterMsg(std::move(msgType), std::move(h));
}

void NetWork::RegisterScriptHandlers() {
    for (const auto& [method, handler] : m_ScriptHandlers) RegisterMsg(method, handler);
}

bool NetWork::OnReceiveData(std::span<const uint8_t> data) {
    if (std::shared_ptr<Protocol> protocol = CurrentProtocol()) return protocol->ReceiveProtocol(data);
    return true;
}

std::shared_ptr<Protocol> NetWork::CurrentProtocol() const {
    std::lock_guard l(m_ProtocolLock);
    return m_Protocol;
}

}  // namespace tavimoor
