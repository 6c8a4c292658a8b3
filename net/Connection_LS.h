#pragma once
// The session with the login server: one shared instance on the main thread, never replaced. The
// executable makes it with the run's limits (Create) before any script runs; made by Instance
// first, it has the default limits.
#include "net/NetWork.h"

namespace tavimoor {

class Connection_LS : public NetWork {
public:
    ~Connection_LS() override { ReleaseConnector(); }
    static Connection_LS& Instance();
    // Throws std::logic_error when the instance exists already: its limits could no longer apply.
    static Connection_LS& Create(const ProtocolLimits& limits);

    // Tells the player that the connection was lost for `error`; headless, this is a log line.
    static void ShowDisconnectMsg(eNetError error);

protected:
    void InitialProtocol() override;
    void OnStateChange(eNetState netState) override;

private:
    explicit Connection_LS(const ProtocolLimits& limits) : NetWork(limits) {}
    static Connection_LS* instance;
};

}  // namespace tavimoor
