#pragma once
// The analytics services and the native bridge as the host uses them: the operations of the
// AppsFlyer and Facebook client libraries and of the Android Java bridge. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace tavimoor {

// An analytics event's parameters: text keys to text values.
using EventValues = std::map<std::string, std::string>;

class AppsFlyerClient {
public:
    virtual ~AppsFlyerClient() = default;
    // The developer key is a secret: implementations never log or store it in readable form.
    // No application identifier is passed on Android.
    virtual void initSDK(const std::string& devKey, const std::optional<std::string>& appId) = 0;
    virtual void startSDK() = 0;
    virtual void sendEvent(const std::string& eventName, const EventValues& eventValues) = 0;
};

// A Facebook app event parameter value.
using AppEventValue = std::variant<std::string, int64_t, double, bool>;
using AppEventParameters = std::map<std::string, AppEventValue>;

class FacebookClient {
public:
    virtual ~FacebookClient() = default;
    virtual bool IsInitialized() const = 0;
    // onHideGame(isGameShown) is called whenever Facebook's own screens cover or uncover the game.
    virtual void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideGame) = 0;
    virtual void ActivateApp() = 0;
    virtual void LogAppEvent(const std::string& logEvent, std::optional<float> valueToSum,
                             const AppEventParameters& parameters) = 0;
};

// Handles to Java objects held by the native side.
class JavaObject {
public:
    virtual ~JavaObject() = default;
};

class JavaClass {
public:
    virtual ~JavaClass() = default;
    // The static object field `name`, or nullptr when it is null.
    virtual std::shared_ptr<JavaObject> GetStaticObject(const std::string& name) = 0;
};

class JavaBridge {
public:
    virtual ~JavaBridge() = default;
    // The class of that name, or nullptr when there is none.
    virtual std::shared_ptr<JavaClass> FindClass(const std::string& className) = 0;
};

}  // namespace tavimoor
