#pragma once
// The device's local notification service as MobileNotification uses it: channels, sending and
// cancelling. Main thread only.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavimoor {

// The service's importance scale.
enum class Importance : int { None = 0, Low = 2, Default = 3, High = 4 };

enum class LockScreenVisibility : int { Secret = -1, Private = 0, Public = 1 };

struct NotificationChannel {
    std::string Id;
    std::string Name;
    std::string Description;
    Importance importance = Importance::Default;
    bool CanBypassDnd = false;
    bool CanShowBadge = true;
    bool EnableLights = false;
    bool EnableVibration = false;
    // Empty: the service's default pattern.
    std::vector<int64_t> VibrationPattern;
    LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Private;
};

enum class NotificationStyle : int { None = 0, BigTextStyle = 2 };

struct Notification {
    std::string Title;
    std::string Text;
    std::chrono::system_clock::time_point FireTime;
    // Set: the notification fires again every interval after FireTime.
    std::optional<std::chrono::seconds> RepeatInterval;

    // The remaining properties; the host leaves them all empty, zero or off.
    std::string SmallIcon;
    std::string LargeIcon;
    std::optional<uint32_t> Color;  // 0xAARRGGBB
    NotificationStyle Style = NotificationStyle::None;
    int32_t Number = 0;
    bool UsesStopwatch = false;
    std::string Group;
    bool GroupSummary = false;
    std::string SortKey;
    std::string IntentData;
    bool ShouldAutoCancel = false;
};

// A notification waiting to fire, as a service that can list its schedule reports it.
struct ScheduledNotification {
    std::string Title;
    std::string Text;
    double SecondsLeft = 0;     // until it next fires, by the service's clock; 0 once due
    int32_t RepeatSeconds = 0;  // the repeat interval; 0 for a one-shot notification
};

class NotificationService {
public:
    virtual ~NotificationService() = default;
    virtual void RegisterNotificationChannel(const NotificationChannel& channel) = 0;
    // Both the notifications already shown and those still scheduled.
    virtual void CancelAllNotifications() = 0;
    // Returns the identifier the service assigned.
    virtual int32_t SendNotification(const Notification& notification, const std::string& channelId) = 0;
    // The device's current date and time.
    virtual std::chrono::system_clock::time_point Now() const = 0;
    // What is scheduled and has not fired yet (a repeating one: until its next time), in the order
    // it was sent; nothing when the service cannot tell (the device services need not).
    virtual std::optional<std::vector<ScheduledNotification>> ListScheduled() const { return std::nullopt; }
};

}  // namespace tavimoor
