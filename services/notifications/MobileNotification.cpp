/*
 * Turns each reminder request into a notification and passes it to the service on one fixed
 * channel. Start publishes the instance, clears old notifications and registers that channel, so
 * it must run before the first send. Both OnDestroy and the destructor withdraw the instance.
 */
#include "services/notifications/MobileNotification.h"

#include <stdexcept>

namespace tavimoor {

MobileNotification::MobileNotification(std::shared_ptr<NotificationService> service) : service_(std::move(service)) {
    if (!service_) throw std::invalid_argument("MobileNotification: no notification service");
}

MobileNotification::~MobileNotification() {
    // If another component has started since, the pointer is its own and must stay.
    if (instance_ == this) instance_ = nullptr;
}

NotificationChannel MobileNotification::Channel() {
    NotificationChannel c;
    c.Id = kChannelId;
    c.Name = "Tavimoor_Android";
    c.Description = "Generic notifications";
    c.importance = Importance::High;
    c.CanBypassDnd = true;
    c.CanShowBadge = false;
    c.EnableLights = true;
    c.EnableVibration = true;
    c.lockScreenVisibility = LockScreenVisibility::Public;
    return c;
}

void MobileNotification::Start() {
    instance_ = this;
    CancelAllNotification();
    service_->RegisterNotificationChannel(Channel());
}

void MobileNotification::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

void MobileNotification::SendNotification(const std::string& Title, const std::string& Text, int32_t intervalSeconds,
                                          bool repeated) {
    Notification n;
    n.Title = Title;
    n.Text = Text;
    // Uses the service's clock, which also decides when it is due: 60 gives now + 60 s.
    n.FireTime = service_->Now() + std::chrono::seconds(intervalSeconds);
    if (repeated) n.RepeatInterval = std::chrono::seconds(intervalSeconds);
    service_->SendNotification(n, kChannelId);
}

void MobileNotification::CancelAllNotification() { service_->CancelAllNotifications(); }

}  // namespace tavimoor
