/*
 * Holds the login server session behind one static pointer, set by the first Create or Instance
 * call, and supplies NetWork with script handler registration and state logging.
 */
#include "net/Connection_LS.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "base/Logger.h"

namespace tavimoor {

Connection_LS* Connection_LS::instance = nullptr;

Connection_LS& Connection_LS::Instance() { return instance ? *instance : Create({}); }

Connection_LS& Connection_LS::Create(const ProtocolLimits& limits) {
    // Tested before anything is allocated, so a refused second call leaves the existing session
    // and its limits as they were.
    if (instance) throw std::logic_error("Connection_LS exists already; its limits are given where it is made");
    // Never destroyed: a session may still be connected while statics are torn down at exit.
    auto* owner = new std::shared_ptr<Connection_LS>(new Connection_LS(limits));
    instance = owner->get();
    return *instance;
}

// Uses no member state, so calling it does not create the session.
void Connection_LS::ShowDisconnectMsg(eNetError error) {
    Logger::Log("Login server disconnected: " + std::string(ToString(error)));
}

void Connection_LS::InitialProtocol() { RegisterScriptHandlers(); }

void Connection_LS::OnStateChange(eNetState netState) {
    switch (netState) {
        case eNetState::None: Logger::Log("断开Login服务器"); break;
        case eNetState::Connecting: Logger::Log("Login服务器连接中..."); break;
        case eNetState::Working: Logger::Log("连接Login服务器成功"); break;
    }
}

}  // namespace tavimoor
