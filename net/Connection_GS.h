#pragma once
// The session with the game server: one shared instance on the main thread, never replaced. The
// executable makes it with the run's limits (Create) before any script runs; made by Instance
// first, it has the default limits.
#include "net/NetWork.h"

namespace tavimoor {

class Connection_GS : public NetWork {
public:
    ~Connection_GS() override { ReleaseConnector(); }
    static Connection_GS& Instance();
    // Throws std::logic_error when the instance exists already: its limits could no longer apply.
    static Connection_GS& Create(const ProtocolLimits& limits);

protected:
    void InitialProtocol() override;
    void OnStateChange(eNetState netState) override;

private:
    explicit Connection_GS(const ProtocolLimits& limits) : NetWork(limits) {}
    static Connection_GS* instance;
};

}  // namespace tavimoor
