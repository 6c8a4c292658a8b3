#pragma once
// The platform providers behind the service components, chosen once per run. On machines without
// the real services every provider is a simulated one; a real provider replaces its member here
// and nothing else changes.
#include <cstddef>
#include <memory>
#include <string>

#include "services/ads/AdNetwork.h"
#include "services/ads/SimulatedAdNetwork.h"
#include "services/analytics/AnalyticsProviders.h"
#include "services/capture/ExceptionCatcher.h"
#include "services/notifications/NotificationService.h"

namespace tavimoor {

class SimulatedNotificationService;

// What the service objects read of build.json: the ad and analytics identifiers (AdmobUnitId,
// AudienceNetworkPlacementId, AppsFlyerDevKey), handed to the providers as they are, and the log
// capture files kept of each kind (LogFilesKept).
struct ServiceSettings {
    std::string admobUnitId;
    std::string audienceNetworkPlacementId;
    std::string appsFlyerDevKey;
    std::size_t logFilesKept = ExceptionCatcher::kDefaultFilesKept;
};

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
// "AppsFlyerObject", "AdmobScript", "FacebookAudienceNetwork", "MobileNotification".
void CreateServiceObjects(const ServiceSettings& settings, const ServiceProviders& providers);

}  // namespace tavimoor
