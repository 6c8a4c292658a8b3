#include "net/Connection_GS.h"

#include <memory>

#include "base/Logger.h"

namespace tavimoor {

Connection_GS* Connection_GS::instance = nullptr;

Connection_GS& Connection_GS::Instance() {
    // Never destroyed: a session may still be connected while statics are torn down at exit.
    if (!instance) {
        auto* owner = new std::shared_ptr<Connection_GS>(new Connection_GS());
        instance = owner->get();
    }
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
