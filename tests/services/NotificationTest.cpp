// Local notifications: the channel, the clean start, and one-shot and repeating schedules on a
// pinned device clock.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "services/notifications/MobileNotification.h"
#include "services/notifications/SimulatedNotificationService.h"
#include "ServicesTestSupport.h"

namespace tavimoor {
namespace {

using namespace std::chrono_literals;
using test::LogLines;
using test::SimWorld;

// Drives MobileNotification against a simulated device service whose clock is the fixture's `now`.
// A test sends notifications, moves `now` and calls Poll, which shows what has fallen due and
// returns how many it showed; shown ones appear in the log. start adds the component and runs the
// frame in which it clears old notifications and registers its channel, so it comes before any
// sending through the component. The last two tests leave the polling to a NotificationPump on the
// frame loop, and the final one also takes its time from the world.
class NotificationTest : public ::testing::Test {
protected:
    SimWorld sim{"notifications"};
    LogLines log;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::from_time_t(1'800'000'000);
    // The lambda reads `now` at each call, so changing the member moves the service's clock at
    // once.
    std::shared_ptr<SimulatedNotificationService> service =
        std::make_shared<SimulatedNotificationService>([this] { return now; });
    MobileNotification* notes = nullptr;

    void start() {
        notes = sim.Add<MobileNotification>("MobileNotification", service);
        sim.Frames(1);
    }
};

TEST_F(NotificationTest, StartClearsEverythingThenRegistersTheChannel) {
    // A reminder of an earlier run, already in the tray, and one still scheduled.
    service->RegisterNotificationChannel(MobileNotification::Channel());
    Notification old;
    old.Title = "old";
    old.FireTime = now;
    service->SendNotification(old, MobileNotification::kChannelId);
    // Shows the first reminder, due now, before the second is sent for an hour later. That leaves
    // one in the tray and one scheduled, and start has to remove both.
    service->Poll();
    old.FireTime = now + 1h;
    service->SendNotification(old, MobileNotification::kChannelId);
    // Makes sure there is something to clear; otherwise an empty tray later would prove nothing.
    ASSERT_EQ(service->tray().size(), 1u);

    start();
    EXPECT_EQ(MobileNotification::Instance(), notes);
    EXPECT_EQ(service->cancelAllCalls(), 1);
    EXPECT_TRUE(service->tray().empty());
    EXPECT_TRUE(service->scheduled().empty());

    ASSERT_TRUE(service->channels().contains("Tavimoor_Android_Notification"));
    const NotificationChannel& c = service->channels().at("Tavimoor_Android_Notification");
    EXPECT_EQ(c.Name, "Tavimoor_Android");
    EXPECT_EQ(c.Description, "Generic notifications");
    EXPECT_EQ(static_cast<int>(c.importance), 4);
    EXPECT_TRUE(c.CanBypassDnd);
    EXPECT_FALSE(c.CanShowBadge);
    EXPECT_TRUE(c.EnableLights);
    EXPECT_TRUE(c.EnableVibration);
    EXPECT_TRUE(c.VibrationPattern.empty());
    EXPECT_EQ(c.lockScreenVisibility, LockScreenVisibility::Public);
}

TEST_F(NotificationTest, ZeroDelayIsDueAtOnceAndCarriesOnlyItsTexts) {
    start();
    notes->SendNotification("Cats", "Your cats miss you", 0, false);
    ASSERT_EQ(service->scheduled().size(), 1u);
    const Notification& n = service->scheduled()[0].notification;
    EXPECT_EQ(n.FireTime, now);
    EXPECT_FALSE(n.RepeatInterval.has_value());
    EXPECT_EQ(service->scheduled()[0].channelId, "Tavimoor_Android_Notification");
    EXPECT_TRUE(n.SmallIcon.empty() && n.LargeIcon.empty() && n.Group.empty() && n.SortKey.empty() && n.IntentData.empty());
    EXPECT_FALSE(n.Color.has_value() || n.UsesStopwatch || n.GroupSummary || n.ShouldAutoCancel);
    EXPECT_EQ(n.Number, 0);
    EXPECT_EQ(n.Style, NotificationStyle::None);

    // Showing a one-shot notification takes it off the schedule, so the second Poll finds nothing.
    EXPECT_EQ(service->Poll(), 1);
    EXPECT_EQ(log.count("Notification \"Cats\": Your cats miss you"), 1);
    EXPECT_TRUE(service->scheduled().empty());
    EXPECT_EQ(service->Poll(), 0);
}

TEST_F(NotificationTest, RepeatingFiresEveryIntervalUntilCancelled) {
    start();
    notes->SendNotification("Park", "Coins are waiting", 3600, true);
    // One second short of the interval nothing may show; the next second completes the 3600.
    now += 3599s;
    EXPECT_EQ(service->Poll(), 0);
    now += 1s;
    EXPECT_EQ(service->Poll(), 1);
    now += 3599s;
    EXPECT_EQ(service->Poll(), 0);
    now += 1s;
    EXPECT_EQ(service->Poll(), 1);
    // The second showing was at 7200 s and the clock now reads 18000 s. The times 10800, 14400 and
    // 18000 have all passed but give one showing, and the next is due at 21600.
    now += 3 * 3600s;  // asleep for three intervals: shown once, next one still on the hour
    EXPECT_EQ(service->Poll(), 1);
    now += 3600s;
    EXPECT_EQ(service->Poll(), 1);
    // One showing in each of the four successful polls, with none added for the intervals slept
    // through.
    EXPECT_EQ(log.count("Notification \"Park\": Coins are waiting"), 4);

    notes->CancelAllNotification();
    // A day is many intervals, so a repeat that survived the cancel would show here.
    now += 24h;
    EXPECT_EQ(service->Poll(), 0);
    EXPECT_TRUE(service->tray().empty());
}

TEST_F(NotificationTest, TheScheduleIsListedUntilEachFires) {
    start();
    notes->SendNotification("Cats", "Lunch", 60, false);
    notes->SendNotification("Park", "Coins are waiting", 3600, true);
    now += 30s;
    const auto listed = [&] {
        std::vector<std::tuple<std::string, std::string, double, int32_t>> out;
        // Held in a local because a range-for over value() of a temporary optional would refer to
        // a destroyed object.
        const auto scheduled = notes->GetScheduledNotifications();
        for (const ScheduledNotification& n : scheduled.value())
            out.emplace_back(n.Title, n.Text, n.SecondsLeft, n.RepeatSeconds);
        return out;
    };
    using Row = std::tuple<std::string, std::string, double, int32_t>;
    // After 30 s, 60 - 30 = 30 and 3600 - 30 = 3570 seconds are left; a repeat of 0 marks a
    // one-shot.
    EXPECT_EQ(listed(), (std::vector<Row>{{"Cats", "Lunch", 30.0, 0}, {"Park", "Coins are waiting", 3570.0, 3600}}));
    now += 30s;
    EXPECT_EQ(listed()[0], (Row{"Cats", "Lunch", 0.0, 0})) << "due, until the service shows it";
    EXPECT_EQ(service->Poll(), 1);
    EXPECT_EQ(listed(), (std::vector<Row>{{"Park", "Coins are waiting", 3540.0, 3600}}));
    // The clock reaches 3660 s. The repeat due at 3600 is shown late, and the next stays at 7200,
    // which leaves 3540.
    now += 3600s;
    EXPECT_EQ(service->Poll(), 1);
    EXPECT_EQ(listed(), (std::vector<Row>{{"Park", "Coins are waiting", 3540.0, 3600}})) << "the next time of a repeating one";
    notes->CancelAllNotification();
    EXPECT_TRUE(listed().empty());

    // A device service that cannot list its schedule answers nothing rather than an empty list.
    struct Unlisted : NotificationService {
        void RegisterNotificationChannel(const NotificationChannel&) override {}
        void CancelAllNotifications() override {}
        int32_t SendNotification(const Notification&, const std::string&) override { return 1; }
        std::chrono::system_clock::time_point Now() const override { return {}; }
    };
    // Unlisted overrides nothing for listing, so the missing value comes from the base class.
    // Callers must check the optional before using it.
    EXPECT_FALSE(MobileNotification(std::make_shared<Unlisted>()).GetScheduledNotifications().has_value());
}

TEST_F(NotificationTest, ThePumpShowsDueNotificationsOnTheFrameLoop) {
    start();
    // The test never calls Poll itself, so the log line can only come from the pump during the
    // frame.
    notes->gameObject()->AddComponent<NotificationPump>(service);
    notes->SendNotification("Now", "due", 0, false);
    sim.Frames(1);
    EXPECT_EQ(log.count("Notification \"Now\": due"), 1);
}

TEST(SimulatedNotificationClockTest, FollowsTheWorldsRealTime) {
    // A frame is worth 30 seconds here, so a one-minute delay takes only a few frames.
    SimWorld sim("notification-clock", 30.0);
    LogLines log;
    // No clock is passed, so the service falls back on the world's time.
    auto service = std::make_shared<SimulatedNotificationService>();
    auto* notes = sim.Add<MobileNotification>("MobileNotification", service);
    notes->gameObject()->AddComponent<NotificationPump>(service);
    sim.Frames(1);
    notes->SendNotification("Later", "one minute", 60, false);
    sim.Frames(1);
    EXPECT_EQ(log.count("Notification \"Later\": one minute"), 0);
    // The first frame after sending reached 30 of the 60 seconds; these two bring it to 90, past
    // the due time.
    sim.Frames(2);
    EXPECT_EQ(log.count("Notification \"Later\": one minute"), 1);
}

}  // namespace
}  // namespace tavimoor
