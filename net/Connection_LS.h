#pragma once
// The session with the login server: one shared instance, created on first use of Instance on the main
// thread and never replaced.
#include "net/NetWork.h"

namespace tavimoor {

class Connection_LS : public NetWork {
public:
    ~Connection_LS() override { ReleaseConnector(); }
    static Connection_LS& Instance();

    // Tells the player that the connection was lost for `error`; headless, this is a log line.
    static void ShowDisconnectMsg(eNetError error);

protected:
    void InitialProtocol() override;
    void OnStateChange(eNetState netState) override;

private:
    Connection_LS() = default;
    static Connection_LS* instance;
};

}  // namespace tavimoor
