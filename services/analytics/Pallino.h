#pragma once
// The bridge to the publisher's native layer. On this build it only obtains the current Android
// activity; its five notifications do nothing, and stay callable without a native layer.
#include <memory>
#include <string>

#include "platform/world/Component.h"
#include "services/analytics/AnalyticsProviders.h"

namespace tavimoor {

class Pallino : public platform::Component {
public:
    // The platform player's Java class, whose static field "currentActivity" is the activity.
    static constexpr const char* kPlayerClassName = "org.tavimoor.platform.PlayerActivity";

    explicit Pallino(std::shared_ptr<JavaBridge> bridge);
    ~Pallino() override;
    std::string_view typeName() const override { return "Pallino"; }

    // Set when the component first runs; nullptr before that and after it is destroyed.
    static Pallino* Instance() { return instance_; }

    void CallAndroidlogEvent(const std::string& eventValues) {}
    void StartShowAd(const std::string& eventValues) {}
    void ShowAdEnd(const std::string& eventValues) {}
    void TaskEndAll() {}
    void StartGame() {}

    std::shared_ptr<JavaClass> jc;
    std::shared_ptr<JavaObject> jo;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    static inline Pallino* instance_ = nullptr;
    std::shared_ptr<JavaBridge> bridge_;
};

}  // namespace tavimoor
