#pragma once
// Stand-ins for the analytics services and the Java bridge on machines without them. Both
// analytics stand-ins append every event they receive as one JSON line to "analytics.jsonl" in the
// writable data directory:
//   {"service":"appsflyer","event":"af_purchase","values":{"af_revenue":"1.99"}}
//   {"service":"facebook","event":"af_purchase","valueToSum":null,"values":{"af_revenue":"1.99"}}
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/analytics/AnalyticsProviders.h"

namespace tavimoor {

// Appends lines to "analytics.jsonl" (through FileHelper's naming). A line that cannot be written
// is reported once as a warning until a write succeeds again.
class AnalyticsJournal {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    void Append(const std::string& jsonLine);

private:
    std::mutex mutex_;
    bool failing_ = false;
};

class SimulatedAppsFlyer final : public AppsFlyerClient {
public:
    explicit SimulatedAppsFlyer(std::shared_ptr<AnalyticsJournal> journal);

    void initSDK(const std::string& devKey, const std::optional<std::string>& appId) override;
    void startSDK() override;
    void sendEvent(const std::string& eventName, const EventValues& eventValues) override;

    bool initialized() const { return initialized_; }
    bool started() const { return started_; }
    bool hadAppId() const { return hadAppId_; }
    // Compares with the key given to initSDK without handing the key out.
    bool InitializedWithKey(const std::string& key) const { return initialized_ && key == devKey_; }
    struct Event {
        std::string name;
        EventValues values;
    };
    const std::vector<Event>& events() const { return events_; }

private:
    std::shared_ptr<AnalyticsJournal> journal_;
    std::string devKey_;
    bool initialized_ = false, started_ = false, hadAppId_ = false;
    std::vector<Event> events_;
};

class SimulatedFacebook final : public FacebookClient {
public:
    explicit SimulatedFacebook(std::shared_ptr<AnalyticsJournal> journal);

    bool IsInitialized() const override { return initialized_; }
    // Completes at once: initialised, unless FailInit was asked for.
    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override;
    void ActivateApp() override { ++activations_; }
    void LogAppEvent(const std::string& logEvent, std::optional<float> valueToSum,
                     const AppEventParameters& parameters) override;

    // Drivers for tests and manual play.
    void FailInit() { failInit_ = true; }
    void MarkInitialized() { initialized_ = true; }
    // Facebook's screens cover (false) or uncover (true) the game.
    void HideGame(bool isGameShown);

    int initCalls() const { return initCalls_; }
    int activations() const { return activations_; }
    struct Event {
        std::string name;
        std::optional<float> valueToSum;
        AppEventParameters parameters;
    };
    const std::vector<Event>& events() const { return events_; }

private:
    std::shared_ptr<AnalyticsJournal> journal_;
    std::function<void(bool)> onHideGame_;
    bool initialized_ = false, failInit_ = false;
    int initCalls_ = 0, activations_ = 0;
    std::vector<Event> events_;
};

// A Java bridge that knows one class, the player class, whose "currentActivity" is an activity.
class SimulatedJavaBridge final : public JavaBridge {
public:
    std::shared_ptr<JavaClass> FindClass(const std::string& className) override;
    const std::vector<std::string>& lookups() const { return lookups_; }

private:
    std::vector<std::string> lookups_;
};

}  // namespace tavimoor
