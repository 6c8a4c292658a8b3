#pragma once
// Facebook app events: initialises the client library, activates the app, pauses the game while
// Facebook's screens cover it, and logs the events that AppsFlyerObject fans out. Main thread only.
#include <memory>
#include <string>

#include "platform/world/Component.h"
#include "services/analytics/AnalyticsProviders.h"

namespace tavimoor {

class FaceBook : public platform::Component {
public:
    explicit FaceBook(std::shared_ptr<FacebookClient> client);
    ~FaceBook() override;
    std::string_view typeName() const override { return "FaceBook"; }

    // Set when the component first runs; nullptr before that and after it is destroyed.
    static FaceBook* Instance() { return instance_; }

    // One app event, the values copied as text parameters; no value to sum.
    void LogEvent(const std::string& eventName, const EventValues& eventValues);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void onInitComplete();
    static void onHideGame(bool isGameShown);

    static inline FaceBook* instance_ = nullptr;
    std::shared_ptr<FacebookClient> client_;
};

}  // namespace tavimoor
