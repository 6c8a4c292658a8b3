/*
 * Fakes two ad networks in memory: a load or show request changes the ad's state and then,
 * depending on the mode, dispatches a step that calls the same public drivers a test calls by
 * hand. The drivers that change the state do so before raising their event, so mode-driven and
 * test-driven ads take one path. Each network object hands its mode and dispatch to the ads it
 * creates and keeps a shared reference to them. Handlers must be attached before LoadAd, because a
 * dispatch made with no World current raises the answer inside that call.
 */
#include "services/ads/SimulatedAdNetwork.h"

#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/world/MainThreadQueue.h"
#include "platform/world/World.h"

namespace tavimoor {

namespace {

// Names and modes are looked up in both directions from this one table, so a new mode needs an
// entry here besides its cases in the LoadAd and Show switches.
constexpr std::pair<std::string_view, SimulatedAdMode> kModes[] = {
    {"manual", SimulatedAdMode::Manual},       {"fill", SimulatedAdMode::Fill},
    {"no-fill", SimulatedAdMode::NoFill},      {"show-fails", SimulatedAdMode::ShowFails},
    {"leave", SimulatedAdMode::Leave},
};

template <class F>
void raise(const F& event) {
    if (event) event();
}
template <class F, class A>
void raise(const F& event, const A& arg) {
    if (event) event(arg);
}

}  // namespace

// The match is exact and case-sensitive: "no-fill" gives NoFill, while "No-Fill" gives nothing.
std::optional<SimulatedAdMode> ParseSimulatedAdMode(std::string_view text) {
    for (const auto& [name, mode] : kModes)
        if (name == text) return mode;
    return std::nullopt;
}

std::string_view SimulatedAdModeName(SimulatedAdMode mode) {
    for (const auto& [name, m] : kModes)
        if (m == mode) return name;
    return "manual";
}

SimulatedAdMode SimulatedAdModeFromEnvironment(SimulatedAdMode fallback) {
    const char* value = std::getenv(kSimulatedAdsVariable);
    // Unset and empty both count as no choice, so neither logs a warning.
    if (value == nullptr || *value == '\0') return fallback;
    if (auto mode = ParseSimulatedAdMode(value)) return *mode;
    platform::Log::Warning(std::string(kSimulatedAdsVariable) + ": unknown mode \"" + value +
                           "\" (manual, fill, no-fill, show-fails, leave); using " +
                           std::string(SimulatedAdModeName(fallback)));
    return fallback;
}

// The queue is looked up once, when the dispatch is made, not at each step. A dispatch made before
// a World exists therefore keeps running its steps at once even after one starts. The shared
// pointer keeps the queue itself valid for as long as the dispatch is held.
SimulatedDispatch NextFrameDispatch() {
    std::shared_ptr<platform::MainThreadQueue> queue;
    if (platform::World* world = platform::World::Current()) queue = world->mainThreadQueueShared();
    return [queue](std::function<void()> step) {
        if (queue) queue->Post(std::move(step));
        else step();
    };
}

// ---- AdMob ----------------------------------------------------------------------------------------

SimulatedRewardedAd::SimulatedRewardedAd(std::string adUnitId, SimulatedAdMode mode, SimulatedDispatch dispatch)
    : adUnitId_(std::move(adUnitId)), mode_(mode), dispatch_(std::move(dispatch)) {}

// The step holds a shared reference, so an ad its user has dropped still exists when the queued
// step runs. shared_from_this needs an ad already owned by a shared_ptr, which CreateRewardedAd
// provides, and throws std::bad_weak_ptr otherwise. std::invoke lets a step be either a member
// pointer or a lambda.
template <class Step>
void SimulatedRewardedAd::later(Step step) {
    dispatch_([self = shared_from_this(), step] { std::invoke(step, *self); });
}

void SimulatedRewardedAd::LoadAd(const AdRequest&) {
    ++loadCalls_;
    // Set before the answer is dispatched: a dispatch that runs at once would otherwise have its
    // Loaded or Failed overwritten by Loading.
    state_ = State::Loading;
    switch (mode_) {
        case SimulatedAdMode::Manual: break;
        case SimulatedAdMode::NoFill: later([](SimulatedRewardedAd& ad) { ad.FailLoad("No fill."); }); break;
        default: later(&SimulatedRewardedAd::CompleteLoad); break;
    }
}

void SimulatedRewardedAd::Show() {
    ++showCalls_;
    if (state_ != State::Loaded) {
        // A refusal leaves the state alone, so a Show during Loading does not disturb the load,
        // which can still complete.
        later([](SimulatedRewardedAd& ad) { ad.FailShow("The ad is not ready to be shown."); });
        return;
    }
    state_ = State::Showing;
    switch (mode_) {
        case SimulatedAdMode::Fill:
            // One step raises all three events, so they arrive together in this order, with the
            // reward before the close.
            later([](SimulatedRewardedAd& ad) {
                ad.Open();
                ad.EarnReward("coins", 10);
                ad.Close();
            });
            break;
        case SimulatedAdMode::ShowFails:
            later([](SimulatedRewardedAd& ad) { ad.FailShow("Simulated show failure."); });
            break;
        case SimulatedAdMode::Leave:
            later([](SimulatedRewardedAd& ad) {
                ad.Open();
                ad.Close();
            });
            break;
        // Reached in manual mode, and in no-fill mode if a test forced the load with CompleteLoad;
        // the ad then stays Showing until a driver is called.
        default: break;
    }
}

void SimulatedRewardedAd::CompleteLoad() {
    // The state changes before the event, so a handler that asks IsLoaded() or calls Show()
    // straight away finds the ad loaded.
    state_ = State::Loaded;
    raise(OnAdLoaded);
}

void SimulatedRewardedAd::FailLoad(const std::string& message) {
    state_ = State::Failed;
    raise(OnAdFailedToLoad, AdErrorEventArgs{message});
}

void SimulatedRewardedAd::Open() {
    state_ = State::Showing;
    raise(OnAdOpening);
}

void SimulatedRewardedAd::FailShow(const std::string& message) { raise(OnAdFailedToShow, AdErrorEventArgs{message}); }

void SimulatedRewardedAd::EarnReward(const std::string& type, double amount) {
    raise(OnUserEarnedReward, Reward{type, amount});
}

void SimulatedRewardedAd::Close() {
    // Set before the event so that a handler may call LoadAd again: its Loading must not be
    // overwritten by Closed.
    state_ = State::Closed;
    raise(OnAdClosed);
}

SimulatedAdmob::SimulatedAdmob(SimulatedAdMode mode, SimulatedDispatch dispatch)
    : mode_(mode), dispatch_(std::move(dispatch)) {}

void SimulatedAdmob::Initialize(std::function<void()> onComplete) {
    ++initializeCalls_;
    // Completion is reported before Initialize returns and bypasses the dispatch, unlike the ads'
    // own answers.
    if (onComplete) onComplete();
}

std::shared_ptr<RewardedAd> SimulatedAdmob::CreateRewardedAd(const std::string& adUnitId) {
    auto ad = std::make_shared<SimulatedRewardedAd>(adUnitId, mode_, dispatch_);
    ads_.push_back(ad);
    return ad;
}

SimulatedRewardedAd& SimulatedAdmob::last() const {
    if (ads_.empty()) throw std::logic_error("SimulatedAdmob: no ad was made");
    return *ads_.back();
}

// ---- Audience Network -----------------------------------------------------------------------------

SimulatedRewardedVideoAd::SimulatedRewardedVideoAd(std::string placementId, SimulatedAdMode mode,
                                                   SimulatedDispatch dispatch)
    : placementId_(std::move(placementId)), mode_(mode), dispatch_(std::move(dispatch)) {}

template <class Step>
void SimulatedRewardedVideoAd::later(Step step) {
    dispatch_([self = shared_from_this(), step] { std::invoke(step, *self); });
}

void SimulatedRewardedVideoAd::LoadAd() {
    ++loadCalls_;
    state_ = State::Loading;
    switch (mode_) {
        case SimulatedAdMode::Manual: break;
        case SimulatedAdMode::NoFill:
            later([](SimulatedRewardedVideoAd& ad) { ad.FailLoad("No fill"); });
            break;
        default: later(&SimulatedRewardedVideoAd::CompleteLoad); break;
    }
}

bool SimulatedRewardedVideoAd::Show() {
    ++showCalls_;
    // Unlike the AdMob ad, a refusal is told by the return value alone and raises no event; a
    // disposed ad is refused even if it had loaded.
    if (!IsValid()) return false;
    state_ = State::Showing;
    switch (mode_) {
        case SimulatedAdMode::Fill:
            later([](SimulatedRewardedVideoAd& ad) {
                ad.LogImpression();
                ad.Close();
                ad.DestroyActivity();
            });
            break;
        case SimulatedAdMode::ShowFails:
        case SimulatedAdMode::Leave:
            // The activity ends without a close event, which is how both modes differ from fill.
            // The state stays Showing, so the ad is not valid again until another load completes.
            later([](SimulatedRewardedVideoAd& ad) {
                ad.LogImpression();
                ad.DestroyActivity();
            });
            break;
        default: break;
    }
    return true;
}

void SimulatedRewardedVideoAd::CompleteLoad() {
    state_ = State::Loaded;
    raise(RewardedVideoAdDidLoad);
}

void SimulatedRewardedVideoAd::FailLoad(const std::string& error) {
    state_ = State::Failed;
    raise(RewardedVideoAdDidFailWithError, error);
}

void SimulatedRewardedVideoAd::LogImpression() { raise(RewardedVideoAdWillLogImpression); }
void SimulatedRewardedVideoAd::Click() { raise(RewardedVideoAdDidClick); }

void SimulatedRewardedVideoAd::Close() {
    state_ = State::Closed;
    raise(RewardedVideoAdDidClose);
}

void SimulatedRewardedVideoAd::DestroyActivity() { raise(RewardedVideoAdActivityDestroyed); }

SimulatedAudienceNetwork::SimulatedAudienceNetwork(SimulatedAdMode mode, SimulatedDispatch dispatch)
    : mode_(mode), dispatch_(std::move(dispatch)) {}

std::shared_ptr<RewardedVideoAd> SimulatedAudienceNetwork::CreateRewardedVideoAd(const std::string& placementId) {
    auto ad = std::make_shared<SimulatedRewardedVideoAd>(placementId, mode_, dispatch_);
    ads_.push_back(ad);
    return ad;
}

SimulatedRewardedVideoAd& SimulatedAudienceNetwork::last() const {
    if (ads_.empty()) throw std::logic_error("SimulatedAudienceNetwork: no ad was made");
    return *ads_.back();
}

}  // namespace tavimoor
