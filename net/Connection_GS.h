#pragma once
// The session with the game server: one shared instance, created on first use of Instance on the main
// thread and never replaced.
#include "net/NetWork.h"

namespace tavimoor {

class Connection_GS : public NetWork {
public:
    ~Connection_GS() override { ReleaseConnector(); }
    static Connection_GS& Instance();

protected:
    void InitialProtocol() override;
    void OnStateChange(eNetState netState) override;

private:
    Connection_GS() = default;
    static Connection_GS* instance;
};

}  // namespace tavimoor
