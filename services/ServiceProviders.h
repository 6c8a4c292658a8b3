#pragma once
// The platform providers behind the service components, chosen once per run. On machines without
// the real services every provider is a simulated one; a real provider replaces its member here
// and nothing else changes.
#include <memory>

#include "services/ads/AdNetwork.h"
#include "services/ads/SimulatedAdNetwork.h"
#include "services/analytics/AnalyticsProviders.h"
#include "services/notifications/NotificationService.h"

namespace tavimoor {

class SimulatedNotificationService;
struct BuildSettings;

struct ServiceProviders {
    std::shared_ptr<AdmobClient> admob;
    std::shared_ptr<AudienceNetworkClient> audienceNetwork;
    std::shared_ptr<AppsFlyerClient> appsFlyer;
    std::shared_ptr<FacebookClient> facebook;
    std::shared_ptr<JavaBridge> javaBridge;
    std::shared_ptr<NotificationService> notifications;
    // Set when `notifications` is the simulated service: it is polled once per frame.
    std::shared_ptr<SimulatedNotificationService> simulatedNotifications;

    // Every provider simulated; the ad networks answer in `adMode`.
    static ServiceProviders Simulated(SimulatedAdMode adMode);
};

// Builds the service objects of a run as roots of the active scene, each kept across scene loads:
// "ExceptionCatcher" (first, so it sees everything that follows), "FaceBook", "Pallino",
// "AppsFlyerObject", "AdmobScript", "FacebookAudienceNetwork", "MobileNotification". The ad and
// analytics identifiers come from the build settings.
void CreateServiceObjects(const BuildSettings& settings, const ServiceProviders& providers);

}  // namespace tavimoor
