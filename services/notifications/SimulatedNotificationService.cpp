/*
 * Simulates a notification schedule in memory. A notification sent to a registered channel waits
 * in the schedule until a poll finds its time reached, then is logged and copied to the tray. Due
 * times, listing and polling all read one injected clock, so they agree on what is due. Nothing
 * fires between polls, and a channel must be registered before anything is sent to it.
 */
#include "services/notifications/SimulatedNotificationService.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/world/Time.h"
#include "platform/world/World.h"

namespace tavimoor {

namespace {

SimulatedNotificationService::Clock runClock() {
    // Captured once, so time moves only with the World's real time; with no current World the
    // clock stands at this start value.
    const auto start = std::chrono::system_clock::now();
    return [start] {
        double since = platform::World::Current() ? platform::Time::realtimeSinceStartup() : 0.0;
        return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(since));
    };
}

}  // namespace

SimulatedNotificationService::SimulatedNotificationService() : SimulatedNotificationService(runClock()) {}

SimulatedNotificationService::SimulatedNotificationService(Clock clock) : clock_(std::move(clock)) {
    // Checks the member because the parameter has already been moved from.
    if (!clock_) throw std::invalid_argument("SimulatedNotificationService: no clock");
}

void SimulatedNotificationService::RegisterNotificationChannel(const NotificationChannel& channel) {
    channels_[channel.Id] = channel;
}

// Channels and the id counter survive, so later sends still find their channel and get fresh ids.
void SimulatedNotificationService::CancelAllNotifications() {
    ++cancelAllCalls_;
    scheduled_.clear();
    tray_.clear();
}

int32_t SimulatedNotificationService::SendNotification(const Notification& notification, const std::string& channelId) {
    if (!channels_.contains(channelId))
        platform::Log::Warning("simulated notifications: no channel \"" + channelId + "\"; the notification is dropped");
    // An id is used up even when the notification is dropped, so the returned id does not prove
    // that anything was scheduled.
    const int32_t id = nextId_++;
    if (channels_.contains(channelId)) scheduled_.push_back({id, channelId, notification, notification.FireTime});
    return id;
}

std::optional<std::vector<ScheduledNotification>> SimulatedNotificationService::ListScheduled() const {
    const auto now = clock_();
    std::vector<ScheduledNotification> list;
    for (const Scheduled& s : scheduled_) {
        const auto repeat = s.notification.RepeatInterval.value_or(std::chrono::seconds(0));
        // An entry already due but not yet polled has a negative remainder, which is clamped to 0.
        list.push_back({s.notification.Title, s.notification.Text,
                        std::max(0.0, std::chrono::duration<double>(s.next - now).count()),
                        static_cast<int32_t>(repeat.count())});
    }
    return list;
}

int SimulatedNotificationService::Poll() {
    if (scheduled_.empty()) return 0;
    const auto now = clock_();
    int shown = 0;
    std::vector<Scheduled> keep;
    for (Scheduled& s : scheduled_) {
        if (s.next > now) {
            keep.push_back(std::move(s));
            continue;
        }
        ++shown;
        platform::Log::Info("Notification \"" + s.notification.Title + "\": " + s.notification.Text);
        // Copied before `next` advances, so the tray entry keeps the time it was due.
        tray_.push_back(s);
        if (s.notification.RepeatInterval) {
            // A repeat of less than a second would fire on every poll; the device would not either.
            const auto interval = std::max<std::chrono::system_clock::duration>(*s.notification.RepeatInterval, std::chrono::seconds(1));
            // Whole intervals missed are skipped, keeping the original rhythm: due at 10 s, every
            // 5 s, polled at 22 s gives missed = 2 and next = 25 s.
            const auto missed = (now - s.next) / interval;
            s.next += (missed + 1) * interval;
            keep.push_back(std::move(s));
        }
    }
    // Entries were kept in loop order, so the schedule stays in sending order for ListScheduled.
    scheduled_ = std::move(keep);
    return shown;
}

NotificationPump::NotificationPump(std::shared_ptr<SimulatedNotificationService> service) : service_(std::move(service)) {
    if (!service_) throw std::invalid_argument("NotificationPump: no service");
    SetWantsUpdate(true);
}

}  // namespace tavimoor
