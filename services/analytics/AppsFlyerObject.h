#pragma once
// The scripts' entry point for analytics events: one TrackEvent goes to AppsFlyer, to Facebook app
// events and to the publisher bridge, in that order. Main thread only.
#include <memory>
#include <string>

#include "platform/world/Component.h"
#include "services/analytics/AnalyticsProviders.h"

namespace tavimoor {

class AppsFlyerObject : public platform::Component {
public:
    // devKey: the build's AppsFlyer developer key, a secret handed to the client library only.
    AppsFlyerObject(std::string devKey, std::shared_ptr<AppsFlyerClient> client);
    ~AppsFlyerObject() override;
    std::string_view typeName() const override { return "AppsFlyerObject"; }

    // Set when the component first runs; nullptr before that and after it is destroyed.
    static AppsFlyerObject* Instance() { return instance_; }

    // Throws std::runtime_error when the FaceBook or the Pallino instance is missing, after the
    // sends that could be made; what was sent stays sent.
    void TrackEvent(const std::string& eventName, const EventValues& eventValues);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    static inline AppsFlyerObject* instance_ = nullptr;
    std::string devKey_;
    std::shared_ptr<AppsFlyerClient> client_;
};

}  // namespace tavimoor
