/*
 * Fans each tracked event out to three services, reaching the other two through their static
 * instances. FaceBook and Pallino must therefore have run their Start before the first TrackEvent.
 */
#include "services/analytics/AppsFlyerObject.h"

#include <stdexcept>

#include "platform/world/GameObject.h"
#include "services/analytics/FaceBook.h"
#include "services/analytics/Pallino.h"

namespace tavimoor {

AppsFlyerObject::AppsFlyerObject(std::string devKey, std::shared_ptr<AppsFlyerClient> client)
    : devKey_(std::move(devKey)), client_(std::move(client)) {
    if (!client_) throw std::invalid_argument("AppsFlyerObject: no AppsFlyer client");
}

AppsFlyerObject::~AppsFlyerObject() {
    // The comparison keeps an older component's end from clearing the pointer to one that started
    // later.
    if (instance_ == this) instance_ = nullptr;
}

void AppsFlyerObject::Start() {
    instance_ = this;
    gameObject()->DontDestroyOnLoad();
    client_->initSDK(devKey_, std::nullopt);
    client_->startSDK();
}

void AppsFlyerObject::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

void AppsFlyerObject::TrackEvent(const std::string& eventName, const EventValues& eventValues) {
    client_->sendEvent(eventName, eventValues);
    // Looked up only after the AppsFlyer send: without a FaceBook instance AppsFlyer has the event
    // and Pallino is never reached, so repeating the call after the exception sends it to
    // AppsFlyer twice.
    FaceBook* facebook = FaceBook::Instance();
    if (facebook == nullptr) throw std::runtime_error("AppsFlyerObject.TrackEvent: there is no FaceBook instance");
    facebook->LogEvent(eventName, eventValues);
    Pallino* bridge = Pallino::Instance();
    if (bridge == nullptr) throw std::runtime_error("AppsFlyerObject.TrackEvent: there is no Pallino instance");
    bridge->CallAndroidlogEvent(eventName);
}

}  // namespace tavimoor
