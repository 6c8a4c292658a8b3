/*
 * Makes a set of simulated providers and builds the scene objects that use such a set.
 * CreateServiceObjects passes each provider to its component through keptObject, which gives every
 * component a named object of its own. The ad clients must be set by then, since both ad
 * components throw on a null one.
 */
#include "services/ServiceProviders.h"

#include "base/BuildSettings.h"
#include "platform/world/GameObject.h"
#include "services/ads/AdmobScript.h"
#include "services/ads/FacebookAudienceNetwork.h"
#include "services/analytics/AppsFlyerObject.h"
#include "services/analytics/FaceBook.h"
#include "services/analytics/Pallino.h"
#include "services/analytics/SimulatedAnalytics.h"
#include "services/capture/ExceptionCatcher.h"
#include "services/notifications/MobileNotification.h"
#include "services/notifications/SimulatedNotificationService.h"

namespace tavimoor {

ServiceProviders ServiceProviders::Simulated(SimulatedAdMode adMode) {
    ServiceProviders p;
    p.admob = std::make_shared<SimulatedAdmob>(adMode);
    p.audienceNetwork = std::make_shared<SimulatedAudienceNetwork>(adMode);
    // Both analytics providers get this same journal, not one each.
    auto journal = std::make_shared<AnalyticsJournal>();
    p.appsFlyer = std::make_shared<SimulatedAppsFlyer>(journal);
    p.facebook = std::make_shared<SimulatedFacebook>(journal);
    p.javaBridge = std::make_shared<SimulatedJavaBridge>();
    // One object is stored under two types: the component works through the interface, while the
    // pump needs the concrete class. Both pointers must name the same service, or the pump would
    // poll one that nobody uses.
    p.simulatedNotifications = std::make_shared<SimulatedNotificationService>();
    p.notifications = p.simulatedNotifications;
    return p;
}

namespace {

template <class T, class... A>
T* keptObject(const char* name, A&&... args) {
    auto object = platform::GameObject::Create(name);
    object->DontDestroyOnLoad();
    return object->AddComponent<T>(std::forward<A>(args)...);
}

}  // namespace

void CreateServiceObjects(const ServiceSettings& settings, const ServiceProviders& providers) {
    keptObject<ExceptionCatcher>("ExceptionCatcher", settings.logFilesKept);
    keptObject<FaceBook>("FaceBook", providers.facebook);
    keptObject<Pallino>("Pallino", providers.javaBridge);
    keptObject<AppsFlyerObject>("AppsFlyerObject", settings.appsFlyerDevKey, providers.appsFlyer);
    keptObject<AdmobScript>("AdmobScript", settings.admobUnitId, providers.admob);
    keptObject<FacebookAudienceNetwork>("FacebookAudienceNetwork", settings.audienceNetworkPlacementId,
                                        providers.audienceNetwork);
    MobileNotification* notification = keptObject<MobileNotification>("MobileNotification", providers.notifications);
    // A real provider leaves simulatedNotifications null, and then no pump is added.
    if (providers.simulatedNotifications)
        notification->gameObject()->AddComponent<NotificationPump>(providers.simulatedNotifications);
}

}  // namespace tavimoor
