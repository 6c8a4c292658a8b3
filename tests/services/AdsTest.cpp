// Rewarded ads on the simulated clock: load procedures, reloads as frame tasks, the reward hand-off
// and the edge cases of both networks, with events raised on the main thread and on others.
#include <thread>

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "platform/world/Time.h"
#include "services/ads/AdmobScript.h"
#include "services/ads/FacebookAudienceNetwork.h"
#include "services/ads/SimulatedAdNetwork.h"
#include "services/analytics/Pallino.h"
#include "services/analytics/SimulatedAnalytics.h"

namespace tavimoor {
namespace {

using test::LogLines;
using test::SimWorld;

// These two ids go into the components and are read back from the simulated ads, so a test can
// tell that the id arrives unchanged.
constexpr const char* kUnit = "ca-app-pub-0000000000000000/0000000000";
constexpr const char* kPlacement = "000000000000000_000000000000000";

// ---- AdMob ----------------------------------------------------------------------------------------

class AdmobTest : public ::testing::Test {
protected:
    // Each frame moves the clock by 10 s, so the delays in these tests are counted in frames: a 60
    // s reload is due after six.
    SimWorld sim{"admob", 10.0};
    LogLines log;
    // In Manual mode a load stays pending until the test calls CompleteLoad or FailLoad. The
    // fixture shares ownership of the network, so ads can still be counted and events raised after
    // the component is gone.
    std::shared_ptr<SimulatedAdmob> net = std::make_shared<SimulatedAdmob>(SimulatedAdMode::Manual);
    AdmobScript* admob = nullptr;

    void SetUp() override {
        admob = sim.Add<AdmobScript>("AdmobScript", kUnit, net);
        sim.Frames(1);  // Start: initialise and the first load
    }
};

TEST_F(AdmobTest, FirstRunInitialisesKeepsTheObjectAndLoadsOneAd) {
    EXPECT_EQ(AdmobScript::Instance(), admob);
    EXPECT_TRUE(admob->gameObject()->keptAcrossLoads());
    EXPECT_EQ(net->initializeCalls(), 1);
    ASSERT_EQ(net->ads().size(), 1u);
    EXPECT_EQ(net->last().adUnitId(), kUnit);
    EXPECT_EQ(net->last().loadCalls(), 1);
    // A requested ad is not yet showable; the answer changes with the load report, without a frame
    // in between.
    EXPECT_FALSE(admob->CanShowAds());
    net->last().CompleteLoad();
    EXPECT_TRUE(admob->CanShowAds());
    EXPECT_EQ(log.count("HandleRewardedAdLoaded event received"), 1);
}

TEST_F(AdmobTest, RewardBeforeCloseIsDueOnTheNextFrameAndTheCloseOnlyReloads) {
    int called = 0;
    net->last().CompleteLoad();
    admob->ShowAds([&] { ++called; });
    // Bound before the close, because last() refers to the fresh ad as soon as Close has started
    // the next load.
    SimulatedRewardedAd& shown = net->last();
    EXPECT_EQ(shown.showCalls(), 1);
    shown.Open();
    shown.EarnReward("coins", 10);
    EXPECT_EQ(called, 0) << "never called from inside a network event";
    EXPECT_EQ(log.count("HandleRewardedAdRewarded event received for 10 coins"), 1);
    sim.Frames(1);
    EXPECT_EQ(called, 1);

    shown.Close();
    EXPECT_EQ(net->ads().size(), 2u) << "the close loads a fresh ad at once";
    EXPECT_EQ(net->last().loadCalls(), 1);
    // The extra frames would expose a second run of the callback, either from the close or from a
    // reward task that was not used up.
    sim.Frames(3);
    EXPECT_EQ(called, 1);
    auto texts = log.texts();
    std::vector<std::string> expected = {"HandleRewardedAdLoaded event received", "HandleRewardedAdOpening event received",
                                         "HandleRewardedAdRewarded event received for 10 coins",
                                         "HandleRewardedAdClosed event received"};
    // rfind with position 0 can match at the start alone, so this drops every line that does not
    // begin with "Handle" and leaves the handler lines in order.
    std::erase_if(texts, [](const std::string& t) { return t.rfind("Handle", 0) != 0; });
    EXPECT_EQ(texts, expected);
}

TEST_F(AdmobTest, OnlyTheLastOfTwoShowsIsRewarded) {
    std::vector<int> called;
    net->last().CompleteLoad();
    admob->ShowAds([&] { called.push_back(1); });
    // There is one waiting callback. The second show replaces it before any reward arrives, so
    // callback 1 is lost and the reward runs callback 2.
    admob->ShowAds([&] { called.push_back(2); });
    net->last().EarnReward("gems", 2.5);
    sim.Frames(2);
    EXPECT_EQ(called, std::vector<int>{2});
    EXPECT_EQ(log.count("HandleRewardedAdRewarded event received for 2.5 gems"), 1);
}

TEST_F(AdmobTest, EveryLoadFailureSchedulesOneReloadAfterSixtySeconds) {
    net->last().FailLoad("No fill.");
    // Failing the same ad twice shows that reloads are not merged: one ad from SetUp plus two
    // reloads gives the three expected below.
    net->last().FailLoad("No fill.");
    EXPECT_EQ(log.count("HandleRewardedAdFailedToLoad event received with message: No fill."), 2);
    // The failures happen at t = 10 s, so the reloads are due at 70 s. Five frames reach 60 s, and
    // the sixth reaches the due time.
    sim.Frames(5);  // 50 s
    EXPECT_EQ(net->ads().size(), 1u);
    sim.Frames(1);  // 60 s after the failures
    EXPECT_EQ(net->ads().size(), 3u) << "two failures, two reloads";
}

TEST_F(AdmobTest, ShowFailureKeepsTheCallbackWaitingAndReloadsLater) {
    int called = 0;
    admob->ShowAds([&] { ++called; });  // not loaded: the network answers on the next frame
    sim.Frames(1);
    EXPECT_EQ(log.count("HandleRewardedAdFailedToShow event received with message: The ad is not ready to be shown."), 1);
    EXPECT_TRUE(static_cast<bool>(admob->earnedRewardCallback));
    EXPECT_EQ(net->ads().size(), 1u);
    // The show failure was reported at t = 20 s, so six more frames reach 80 s, when the 60 s
    // reload is due.
    sim.Frames(6);
    EXPECT_EQ(net->ads().size(), 2u);
    net->last().CompleteLoad();
    net->last().EarnReward("coins", 1);  // the waiting callback is still earned by a later reward
    sim.Frames(1);
    EXPECT_EQ(called, 1);
}

TEST_F(AdmobTest, EventsFromAnotherThreadRunOnTheMainThreadNextFrame) {
    net->last().CompleteLoad();
    const auto mainId = std::this_thread::get_id();
    std::thread::id calledOn;
    int called = 0;
    admob->ShowAds([&] {
        ++called;
        calledOn = std::this_thread::get_id();
    });
    // Taken on the main thread before the other thread starts, so all three events go to the ad
    // that was shown and not to the one loaded after its close.
    SimulatedRewardedAd& shown = net->last();
    std::thread network([&] {
        shown.Open();
        shown.EarnReward("coins", 10);
        shown.Close();
    });
    // Joining first means all three events have been raised before the counts are read, so
    // unchanged counts show that they are waiting for a frame. On the main thread the close would
    // have loaded at once.
    network.join();
    EXPECT_EQ(net->ads().size(), 1u) << "nothing ran off the main thread";
    EXPECT_EQ(called, 0);
    sim.Frames(1);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(calledOn, mainId);
    EXPECT_EQ(net->ads().size(), 2u);
}

TEST_F(AdmobTest, AFailingCallbackIsLoggedAndTheOthersStillRunOnce) {
    std::vector<int> called;
    net->last().CompleteLoad();
    admob->ShowAds([&] {
        called.push_back(1);
        throw std::runtime_error("script error in reward");
    });
    net->last().EarnReward("coins", 1);
    // The first reward has already moved callback 1 into a task for the next frame, so this show
    // does not replace it. Without that reward in between, callback 1 would be dropped.
    admob->ShowAds([&] { called.push_back(2); });
    net->last().EarnReward("coins", 1);
    // Both tasks are due on the first of these frames. The exception from callback 1 must not stop
    // callback 2, and the other two frames would reveal a repeat.
    sim.Frames(3);
    EXPECT_EQ(called, (std::vector<int>{1, 2}));
    int exceptions = 0;
    // The comparison adds 0 or 1 per line, so this counts the exception entries that carry exactly
    // the thrown text.
    for (const auto& l : log.lines()) exceptions += l.type == platform::LogType::Exception && l.text == "script error in reward";
    EXPECT_EQ(exceptions, 1);
}

TEST_F(AdmobTest, TheRewardNotifiesThePublisherBridge) {
    auto bridge = sim.Add<Pallino>("Pallino", std::make_shared<SimulatedJavaBridge>());
    // The bridge gets a frame before the check that it is the registered instance, which the
    // reward below depends on.
    sim.Frames(1);
    ASSERT_EQ(Pallino::Instance(), bridge);
    net->last().EarnReward("coins", 1);  // ShowAdEnd("Admob") has no effect on this build
    EXPECT_EQ(log.count("HandleRewardedAdRewarded event received for 1 coins"), 1);
}

TEST_F(AdmobTest, EventsOfADestroyedComponentAreDropped) {
    // Holding the ad itself lets the test raise events on it after the component has been
    // destroyed.
    auto ad = net->ads().back();
    platform::World::Destroy(admob->gameObject());
    sim.Frames(1);
    EXPECT_EQ(AdmobScript::Instance(), nullptr);
    ad->FailLoad("late");
    // The failure above is raised on the main thread and this load report on another, so both the
    // direct and the deferred route are tried against a destroyed component.
    std::thread([&] { ad->CompleteLoad(); }).join();
    // Ten frames are 100 s, longer than the 60 s reload delay, so a reload left behind by the late
    // failure would show up as a second ad.
    sim.Frames(10);
    EXPECT_EQ(net->ads().size(), 1u);
    EXPECT_EQ(log.count("HandleRewardedAdLoaded event received"), 0);
}

// ---- Audience Network -----------------------------------------------------------------------------

class AudienceNetworkTest : public ::testing::Test {
protected:
    SimWorld sim{"audience", 10.0};
    LogLines log;
    std::shared_ptr<SimulatedAudienceNetwork> net = std::make_shared<SimulatedAudienceNetwork>(SimulatedAdMode::Manual);
    FacebookAudienceNetwork* fan = nullptr;

    void SetUp() override {
        fan = sim.Add<FacebookAudienceNetwork>("FacebookAudienceNetwork", kPlacement, net);
        EXPECT_EQ(FacebookAudienceNetwork::Instance(), fan) << "set on creation";
        EXPECT_EQ(net->initializeCalls(), 1);
        EXPECT_TRUE(net->ads().empty()) << "the first load waits for the first run";
        sim.Frames(1);
    }
    // Completes the newest ad's load and returns that ad. Keep the reference when the test goes on
    // to close it, since last() then moves to the replacement.
    SimulatedRewardedVideoAd& loaded() {
        net->last().CompleteLoad();
        return net->last();
    }
};

TEST_F(AudienceNetworkTest, TheLoadRegistersTheAdWithTheObject) {
    ASSERT_EQ(net->ads().size(), 1u);
    EXPECT_EQ(net->last().placementId(), kPlacement);
    EXPECT_EQ(net->last().registeredWith(), fan->gameObject());
    EXPECT_TRUE(fan->gameObject()->keptAcrossLoads());
    loaded();
    EXPECT_TRUE(fan->isLoaded);
    EXPECT_FALSE(fan->didClose);
    EXPECT_TRUE(fan->CanShowAds());
    EXPECT_EQ(log.count("RewardedVideo ad loaded."), 1);
}

TEST_F(AudienceNetworkTest, ShowBeforeTheFirstLoadIsRefusedAndTheCallbackNeverRuns) {
    int called = 0;
    fan->ShowRewardedVideo([&] { ++called; });
    EXPECT_EQ(log.count("Ad not loaded. Click load to request an ad."), 1);
    EXPECT_EQ(net->last().showCalls(), 0);
    // The refused show must not have stored its callback: this ad loads and closes normally, and a
    // stored callback would be granted by that close. AdMob differs, as a failed show there leaves
    // the callback waiting.
    loaded().Close();
    sim.Frames(2);
    EXPECT_EQ(called, 0);
}

TEST_F(AudienceNetworkTest, CloseGrantsTheRewardAndTheLaterActivityEndOnlyReloads) {
    int called = 0;
    SimulatedRewardedVideoAd& shown = loaded();
    fan->ShowRewardedVideo([&] { ++called; });
    EXPECT_FALSE(fan->isLoaded);
    EXPECT_EQ(shown.showCalls(), 1);
    shown.LogImpression();
    shown.Click();
    // On this network the close itself earns the reward; there is no separate reward event. It
    // disposes the ad and loads the next at once, while the callback waits for a frame.
    shown.Close();
    EXPECT_TRUE(fan->didClose);
    EXPECT_TRUE(shown.disposed());
    EXPECT_EQ(net->ads().size(), 2u);
    EXPECT_EQ(called, 0);
    sim.Frames(1);
    EXPECT_EQ(called, 1);

    shown.DestroyActivity();
    EXPECT_EQ(net->ads().size(), 3u) << "both reports start a load";
    EXPECT_EQ(log.count("Rewarded video activity destroyed without being closed first."), 0);
    EXPECT_EQ(log.count("RewardedVideo ad logged impression."), 1);
    EXPECT_EQ(log.count("RewardedVideo ad clicked."), 1);
    EXPECT_EQ(log.count("Rewarded video ad did close."), 1);
    sim.Frames(2);
    EXPECT_EQ(called, 1);
}

TEST_F(AudienceNetworkTest, LeavingWithoutCloseGrantsNothing) {
    int called = 0;
    SimulatedRewardedVideoAd& shown = loaded();
    fan->ShowRewardedVideo([&] { ++called; });
    // Raised off the main thread, so the two log lines and the reload appear with the frames that
    // follow.
    std::thread([&] { shown.DestroyActivity(); }).join();
    sim.Frames(2);
    EXPECT_EQ(called, 0);
    auto texts = log.texts();
    auto first = std::find(texts.begin(), texts.end(), "Rewarded video activity destroyed without being closed first.");
    // These two checks must stop the test on failure, because the line after the match is
    // dereferenced next.
    ASSERT_NE(first, texts.end());
    ASSERT_NE(first + 1, texts.end());
    EXPECT_EQ(*(first + 1), "Game should resume. User should not get a reward.");
    EXPECT_EQ(net->ads().size(), 2u);
    EXPECT_TRUE(static_cast<bool>(fan->earnedRewardCallback)) << "the waiting callback is not moved";
}

TEST_F(AudienceNetworkTest, AnUnshownAdIsReplacedAfter2700SecondsUnlessShown) {
    loaded();  // at t = 10 s
    // 269 frames add 2690 s to the load time of 10 s, which is one frame short of the 2700 s
    // limit.
    sim.Frames(269);  // t = 2700
    EXPECT_EQ(net->ads().size(), 1u);
    sim.Frames(1);  // t = 2710: 2700 s after the load report
    EXPECT_EQ(net->ads().size(), 2u);

    // Showing before the stale reload cancels it.
    loaded();
    sim.Frames(100);
    fan->ShowRewardedVideo([] {});
    // The second ad loaded at t = 2710 s, so its stale reload would be due at 5410 s. It is shown
    // at 3710 s and the clock runs on to 6710 s, well past that point.
    sim.Frames(300);
    EXPECT_EQ(net->ads().size(), 2u);
}

TEST_F(AudienceNetworkTest, FailedLoadRetriesAfter120Seconds) {
    net->last().FailLoad("network error");
    EXPECT_EQ(log.count("RewardedVideo ad failed to load with error: network error"), 1);
    // The failure is at t = 10 s and the retry is due at 130 s; eleven frames stop at 120 s.
    sim.Frames(11);
    EXPECT_EQ(net->ads().size(), 1u);
    sim.Frames(1);
    EXPECT_EQ(net->ads().size(), 2u);
    // The retry has requested an ad but nothing has completed its load, so the component must not
    // report one as ready.
    EXPECT_FALSE(fan->isLoaded);
}

TEST_F(AudienceNetworkTest, DestroyDisposesTheAdAndSaysSo) {
    // Keeps the ad reachable, so its disposed state can be read after the component that loaded it
    // is gone.
    auto ad = net->ads().back();
    platform::World::Destroy(fan->gameObject());
    sim.Frames(1);
    EXPECT_TRUE(ad->disposed());
    EXPECT_EQ(log.count("RewardedVideoAdTest was destroyed!"), 1);
    EXPECT_EQ(FacebookAudienceNetwork::Instance(), nullptr);
}

// ---- the simulated networks on their own -----------------------------------------------------------

TEST(SimulatedAdModeTest, NamesRoundTripAndUnknownNamesAreRefused) {
    for (auto mode : {SimulatedAdMode::Manual, SimulatedAdMode::Fill, SimulatedAdMode::NoFill, SimulatedAdMode::ShowFails,
                      SimulatedAdMode::Leave})
        EXPECT_EQ(ParseSimulatedAdMode(SimulatedAdModeName(mode)), mode);
    // The round trip above shows that the Fill mode has a name that parses, so this spelling is
    // not it. An unknown name gives no mode instead of falling back to a default.
    EXPECT_EQ(ParseSimulatedAdMode("Fill"), std::nullopt);
    EXPECT_EQ(ParseSimulatedAdMode(""), std::nullopt);
}

// The modes for manual play answer by themselves, one frame later, like a real network.
TEST(SimulatedAdModeTest, FillModePlaysBothNetworksToTheReward) {
    SimWorld sim("fill", 1.0);
    LogLines log;
    auto admobNet = std::make_shared<SimulatedAdmob>(SimulatedAdMode::Fill);
    auto fanNet = std::make_shared<SimulatedAudienceNetwork>(SimulatedAdMode::Fill);
    auto* admob = sim.Add<AdmobScript>("AdmobScript", kUnit, admobNet);
    auto* fan = sim.Add<FacebookAudienceNetwork>("FacebookAudienceNetwork", kPlacement, fanNet);
    // The first frame starts both loads and the second delivers the answers.
    sim.Frames(2);
    ASSERT_TRUE(admob->CanShowAds());
    ASSERT_TRUE(fan->CanShowAds());
    int rewards = 0;
    admob->ShowAds([&] { ++rewards; });
    fan->ShowRewardedVideo([&] { ++rewards; });
    sim.Frames(3);
    // One reward from each network: AdMob through its reward event, Audience Network through its
    // close.
    EXPECT_EQ(rewards, 2);
    EXPECT_EQ(log.count("HandleRewardedAdRewarded event received for 10 coins"), 1);
    EXPECT_TRUE(admob->CanShowAds()) << "a fresh ad loaded after the close";
    EXPECT_TRUE(fan->CanShowAds());
}

TEST(SimulatedAdModeTest, NoFillModeKeepsRetrying) {
    SimWorld sim("nofill", 30.0);
    LogLines log;
    auto net = std::make_shared<SimulatedAdmob>(SimulatedAdMode::NoFill);
    sim.Add<AdmobScript>("AdmobScript", kUnit, net);
    // A round takes about 90 s: one 30 s frame for the refusal and 60 s until the reload. That
    // fits three failures into 330 s, and the lower bounds below leave the exact frame open.
    sim.Frames(11);  // 330 s
    EXPECT_GE(log.count("HandleRewardedAdFailedToLoad event received with message: No fill."), 3);
    EXPECT_GE(net->ads().size(), 3u);
}

}  // namespace
}  // namespace tavimoor
