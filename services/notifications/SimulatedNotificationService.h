#pragma once
// A stand-in for the device's notification service: keeps the channels, the schedule and the tray
// (notifications shown and not dismissed), and at each Poll logs every notification that has
// become due as one information line:
//   Notification "<title>": <text>
// Its clock is the wall-clock time at construction plus the World's real time since start, so a
// run on the simulated clock sees its notifications fire in simulated time.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/world/Component.h"
#include "services/notifications/NotificationService.h"

namespace tavimoor {

class SimulatedNotificationService final : public NotificationService {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    SimulatedNotificationService();
    explicit SimulatedNotificationService(Clock clock);

    void RegisterNotificationChannel(const NotificationChannel& channel) override;
    void CancelAllNotifications() override;
    int32_t SendNotification(const Notification& notification, const std::string& channelId) override;
    std::chrono::system_clock::time_point Now() const override { return clock_(); }
    std::optional<std::vector<ScheduledNotification>> ListScheduled() const override;

    // Shows (logs and moves to the tray) every notification due at Now(). A repeating one stays
    // scheduled for its next time; one that was due several times since the last Poll shows once.
    // Returns how many were shown.
    int Poll();

    struct Scheduled {
        int32_t id = 0;
        std::string channelId;
        Notification notification;
        std::chrono::system_clock::time_point next;
    };
    const std::map<std::string, NotificationChannel>& channels() const { return channels_; }
    const std::vector<Scheduled>& scheduled() const { return scheduled_; }
    const std::vector<Scheduled>& tray() const { return tray_; }
    int cancelAllCalls() const { return cancelAllCalls_; }

private:
    Clock clock_;
    std::map<std::string, NotificationChannel> channels_;
    std::vector<Scheduled> scheduled_;
    std::vector<Scheduled> tray_;
    int32_t nextId_ = 1;
    int cancelAllCalls_ = 0;
};

// Polls a simulated notification service once per frame.
class NotificationPump : public platform::Component {
public:
    explicit NotificationPump(std::shared_ptr<SimulatedNotificationService> service);
    std::string_view typeName() const override { return "NotificationPump"; }

protected:
    void Update() override { service_->Poll(); }

private:
    std::shared_ptr<SimulatedNotificationService> service_;
};

}  // namespace tavimoor
