#pragma once
// Local reminders for the scripts: one channel, registered at start after clearing every
// notification of the app (so reminders of an earlier run never fire once the app is open again),
// and one-shot or repeating notifications a number of seconds from now. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/world/Component.h"
#include "services/notifications/NotificationService.h"

namespace tavimoor {

class MobileNotification : public platform::Component {
public:
    static constexpr const char* kChannelId = "Tavimoor_Android_Notification";

    explicit MobileNotification(std::shared_ptr<NotificationService> service);
    ~MobileNotification() override;
    std::string_view typeName() const override { return "MobileNotification"; }

    // Set when the component first runs; nullptr before that and after it is destroyed.
    static MobileNotification* Instance() { return instance_; }

    // The channel every notification of the host goes to.
    static NotificationChannel Channel();

    // Fires at now + intervalSeconds; repeated: again every intervalSeconds after that.
    void SendNotification(const std::string& Title, const std::string& Text, int32_t intervalSeconds, bool repeated);
    void CancelAllNotification();
    // The notifications scheduled and not yet fired, in the order they were sent; nothing when the
    // device's service cannot list them (the simulated one can).
    std::optional<std::vector<ScheduledNotification>> GetScheduledNotifications() const { return service_->ListScheduled(); }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    static inline MobileNotification* instance_ = nullptr;
    std::shared_ptr<NotificationService> service_;
};

}  // namespace tavimoor
