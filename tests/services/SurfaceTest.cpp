// The services as scripts reach them: a Lua environment with the services surface, on the service
// objects a run builds, with the simulated providers driven from here.
#include <gtest/gtest.h>

#include <fstream>
#include <lua.hpp>

#include "ServicesTestSupport.h"
#include "script/bind/Module.h"
#include "services/ServiceProviders.h"
#include "services/analytics/SimulatedAnalytics.h"
#include "services/notifications/SimulatedNotificationService.h"
#include "surface/Registrations.h"
#include "tests/support/LuaChunks.h"

namespace tavimoor {
namespace {

using test::LogLines;
using test::SimWorld;

// The members are built in declared order, so the log starts listening only after the world
// exists, and the constructor body then binds the surface and makes the service objects. The
// destructor body closes Lua before any member goes, while the world and the providers that script
// objects may refer to are still alive.
class ServicesSurfaceTest : public ::testing::Test {
protected:
    ServicesSurfaceTest() : L(luaL_newstate()) {
        luaL_openlibs(L);
        bind::Module host(L);
        surface::RegisterServices(host);
        ServiceSettings settings;
        settings.admobUnitId = "ca-app-pub-0000000000000000/0000000000";
        settings.audienceNetworkPlacementId = "000000000000000_000000000000000";
        CreateServiceObjects(settings, providers);
        sim.Frames(1);
    }
    ~ServicesSurfaceTest() override { lua_close(L); }

    std::string Run(const std::string& code) { return test::RunChunk(L, code); }
    bool Is(const std::string& expr) { return test::IsTrue(L, expr); }
    // Needs the simulated provider behind admob, as a failed cast would leave a null pointer to
    // call last() on.
    SimulatedRewardedAd& admobAd() { return std::dynamic_pointer_cast<SimulatedAdmob>(providers.admob)->last(); }

    SimWorld sim{"surface"};
    LogLines log;
    ServiceProviders providers = ServiceProviders::Simulated(SimulatedAdMode::Manual);
    lua_State* L;
};

// Two rewards are earned before any frame runs. The first callback throws and the second adds one,
// so a final count of 1 shows that the failure did not stop the other.
TEST_F(ServicesSurfaceTest, RewardCallbacksFromScriptsRunOnceOnTheNextFrame) {
    ASSERT_EQ(Run(R"(
        ads = Host.AdmobScript.Instance
        rewarded = 0
        ads:ShowAds(function() error("first callback fails") end)
    )"), "");
    admobAd().EarnReward("coins", 10);
    ASSERT_EQ(Run("ads:ShowAds(function() rewarded = rewarded + 1 end)"), "");
    admobAd().EarnReward("coins", 10);
    // Still 0 here, as no frame has run since the rewards: EarnReward must not call into the
    // script itself.
    EXPECT_TRUE(Is("rewarded == 0"));
    // Two frames rather than one: a callback left in the queue would run again in the second and
    // make the count 2.
    sim.Frames(2);
    EXPECT_TRUE(Is("rewarded == 1"));
    int failures = 0;
    // The text is searched instead of compared, because Lua's error puts the chunk position in
    // front of the message.
    for (const auto& l : log.lines())
        failures += l.type == platform::LogType::Exception && l.text.find("first callback fails") != std::string::npos;
    EXPECT_EQ(failures, 1);
}

TEST_F(ServicesSurfaceTest, AdMembersAndHandlersAreReachable) {
    ASSERT_EQ(Run(R"(
        ads = Host.AdmobScript.Instance
        assert(ads:CanShowAds() == false)
        ads:HandleRewardedAdLoaded(nil, nil)
        ads:HandleRewardedAdFailedToLoad(ads, Host.AdmobScript.AdErrorEventArgs("from script"))
        ads:HandleUserEarnedReward(nil, Host.AdmobScript.Reward("gems", 3))
        ads:GetAds()
        fan = Host.FacebookAudienceNetwork.Instance
        assert(fan:CanShowAds() == false)
        fan:ShowRewardedVideo(function() error("never called") end)
        fan:GetAds()
    )"), "");
    EXPECT_EQ(log.count("HandleRewardedAdLoaded event received"), 1);
    EXPECT_EQ(log.count("HandleRewardedAdFailedToLoad event received with message: from script"), 1);
    EXPECT_EQ(log.count("HandleRewardedAdRewarded event received for 3 gems"), 1);
    EXPECT_EQ(log.count("Ad not loaded. Click load to request an ad."), 1);
    // A number where a function belongs and a string where event arguments belong stop at the
    // binding, with a message that names the member.
    EXPECT_EQ(Run("ads:ShowAds(42)"), "invalid arguments to AdmobScript.ShowAds!");
    EXPECT_EQ(Run("ads:HandleRewardedAdFailedToShow(nil, 'text')"), "invalid arguments to AdmobScript.HandleRewardedAdFailedToShow!");
}

TEST_F(ServicesSurfaceTest, EventsNamesBridgeAndNotifications) {
    ASSERT_EQ(Run(R"(
        local names = Host.AnalyticsEventNames
        assert(names.PURCHASE == "af_purchase" and names.LONGTITUDE == "af_long" and names.PARAM_10 == "af_param_10")
        Host.AppsFlyerObject.Instance:TrackEvent(names.PURCHASE, { [names.REVENUE] = "1.99" })
        local bridge = Host.Pallino.Instance
        bridge:CallAndroidlogEvent("x"); bridge:StartShowAd("x"); bridge:ShowAdEnd("Admob"); bridge:TaskEndAll(); bridge:StartGame()
        Host.MobileNotification.Instance:SendNotification("Park", "Cats are hungry", 0, false)
        Host.MobileNotification.Instance:SendNotification("Later", "Much later", 3600, true)
    )"), "");
    // Read before another frame runs, so the event must reach the file during TrackEvent or the
    // calls after it.
    std::ifstream in(sim.data / AnalyticsJournal::kFileName);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, R"({"service":"appsflyer","event":"af_purchase","values":{"af_revenue":"1.99"}})");
    EXPECT_TRUE(Is("#Host.MobileNotification.Instance:GetScheduledNotifications() == 2"));
    // The frame moves the clock by 1 second, so the notification due at 0 is shown while the one
    // due at 3600 stays in the list.
    sim.Frames(1);
    EXPECT_EQ(log.count("Notification \"Park\": Cats are hungry"), 1);
    EXPECT_EQ(log.count("Notification \"Later\": Much later"), 0);
    // What is still to come, as scripts list it.
    EXPECT_EQ(Run(R"(
        local list = Host.MobileNotification.Instance:GetScheduledNotifications()
        assert(#list == 1, #list)
        local n = list[0]
        assert(n.Title == "Later" and n.Text == "Much later" and n.RepeatSeconds == 3600, n.Title)
        assert(n.SecondsLeft > 3590 and n.SecondsLeft <= 3600, n.SecondsLeft)
    )"), "");
    EXPECT_EQ(Run("Host.MobileNotification.Instance:CancelAllNotification()"), "");
    // Both ends must be empty: the provider's own schedule and the list that scripts get.
    EXPECT_TRUE(providers.simulatedNotifications->scheduled().empty());
    EXPECT_TRUE(Is("#Host.MobileNotification.Instance:GetScheduledNotifications() == 0"));
}

}  // namespace
}  // namespace tavimoor
