/*
 * Makes the single game server session on first request, with given or default limits, and fills
 * in two NetWork hooks: one registers the script handlers, the other logs connection state
 * changes.
 */
#include "net/Connection_GS.h"

#include <memory>
#include <stdexcept>

#include "base/Logger.h"

namespace tavimoor {

Connection_GS* Connection_GS::instance = nullptr;

Connection_GS& Connection_GS::Instance() { return instance ? *instance : Create({}); }

Connection_GS& Connection_GS::Create(const ProtocolLimits& limits) {
    if (instance) throw std::logic_error("Connection_GS exists already; its limits are given where it is made");
    // Never destroyed: a session may still be connected while statics are torn down at exit.
    auto* owner = new std::shared_ptr<Connection_GS>(new Connection_GS(limits));
    // The shared_ptr on the heap keeps its reference, so this plain pointer stays valid until the
    // process ends.
    instance = owner->get();
    return *instance;
}

void Connection_GS::InitialProtocol() { RegisterScriptHandlers(); }

void Connection_GS::OnStateChange(eNetState netState) {
    switch (netState) {
        case eNetState::None: Logger::Log("断开Game服务器"); break;
        case eNetState::Connecting: Logger::Log("Game服务器连接中..."); break;
        case eNetState::Working: Logger::Log("连接Game服务器成功"); break;
    }
}

}  // namespace tavimoor
