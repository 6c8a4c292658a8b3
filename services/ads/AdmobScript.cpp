/*
 * Keeps a rewarded ad requested and turns the network's events into member calls on the main
 * thread. Start binds the relay and asks for the first ad; loadProcedure creates each ad and
 * attaches the handlers, and a close or failure leads back to it. ShowAds stores the script's
 * callback, HandleUserEarnedReward moves it to the due list, and Update runs what is in that list.
 */
#include "services/ads/AdmobScript.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "base/Logger.h"
#include "platform/world/GameObject.h"
#include "services/analytics/Pallino.h"

namespace tavimoor {

namespace {

// The amount as a plain decimal number: no exponent, no trailing zeros ("10", "2.5").
std::string plainNumber(double value) {
    // Testing for finite values and the 1e15 limit first keeps the cast to long long in range.
    // Going through an integer prints 10 as "10", where std::to_string on the double would give
    // "10.000000".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    char buf[64];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 comes out as "0.3".
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

}  // namespace

AdmobScript::AdmobScript(std::string adUnitId, std::shared_ptr<AdmobClient> client)
    : adUnitId_(std::move(adUnitId)), client_(std::move(client)) {
    if (!client_) throw std::invalid_argument("AdmobScript: no AdMob client");
    SetWantsUpdate(true);
}

AdmobScript::~AdmobScript() {
    // Cleared only if it still points here, so destroying an older component does not unregister a
    // newer one.
    if (instance_ == this) instance_ = nullptr;
}

void AdmobScript::Start() {
    instance_ = this;
    // Must come before loadProcedure, which copies the relay into the handlers: a copy made
    // earlier would have no queue and would run events on whichever thread raised them.
    relay_.Bind();
    gameObject()->DontDestroyOnLoad();
    client_->Initialize({});
    loadProcedure();
}

void AdmobScript::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

void AdmobScript::loadProcedure() {
    auto ad = client_->CreateRewardedAd(adUnitId_);
    if (!ad) throw std::runtime_error("AdmobScript: the AdMob client made no rewarded ad");
    rewardedAd = ad;
    std::weak_ptr<platform::Object> self = weak_from_this();
    // Passed on as an identity only. The ad may be replaced or freed before a queued event runs,
    // so handlers must not dereference it.
    const RewardedAd* sender = ad.get();
    // Each event is replayed on the main thread while this component lives. The handlers hold
    // neither the ad nor the component: the network may keep the ad after both are gone.
    auto on = [this, self, sender, relay = relay_](auto handler) {
        return [this, self, sender, relay, handler](const auto&... args) {
            // The arguments are copied into the task because the event's own references may be
            // gone when a queued task runs. The captured this is used only after Run has found the
            // owner alive.
            relay.Run(self, [this, sender, handler, args...] { (this->*handler)(sender, args...); });
        };
    };
    ad->OnAdLoaded = [relay = on(&AdmobScript::HandleRewardedAdLoaded)] { relay(AdEventArgs{}); };
    ad->OnAdFailedToLoad = on(&AdmobScript::HandleRewardedAdFailedToLoad);
    ad->OnAdOpening = [relay = on(&AdmobScript::HandleRewardedAdOpening)] { relay(AdEventArgs{}); };
    ad->OnAdFailedToShow = on(&AdmobScript::HandleRewardedAdFailedToShow);
    ad->OnUserEarnedReward = on(&AdmobScript::HandleUserEarnedReward);
    ad->OnAdClosed = [relay = on(&AdmobScript::HandleRewardedAdClosed)] { relay(AdEventArgs{}); };
    // Comes last because the network may raise events from inside LoadAd, when rewardedAd and the
    // handlers must already be in place.
    ad->LoadAd(AdRequest{});
}

bool AdmobScript::CanShowAds() const { return rewardedAd && rewardedAd->IsLoaded(); }

void AdmobScript::GetAds() { loadProcedure(); }

void AdmobScript::ShowAds(EarnedRewardCallback callback) {
    // Stored before Show, which may raise the reward event before it returns.
    earnedRewardCallback = std::move(callback);
    // Readiness is the network's to judge: an ad that cannot show reports failed to show.
    if (rewardedAd) rewardedAd->Show();
}

void AdmobScript::HandleRewardedAdLoaded(const RewardedAd*, const AdEventArgs&) {
    Logger::Log("HandleRewardedAdLoaded event received");
}

void AdmobScript::HandleRewardedAdFailedToLoad(const RewardedAd*, const AdErrorEventArgs& args) {
    // The delay also breaks a loop: a provider that fails inside LoadAd would otherwise re-enter
    // loadProcedure without end.
    Invoke([this] { loadProcedure(); }, kRetryDelaySeconds);
    Logger::Log("HandleRewardedAdFailedToLoad event received with message: " + args.Message);
}

void AdmobScript::HandleRewardedAdOpening(const RewardedAd*, const AdEventArgs&) {
    Logger::Log("HandleRewardedAdOpening event received");
}

void AdmobScript::HandleRewardedAdFailedToShow(const RewardedAd*, const AdErrorEventArgs& args) {
    // The waiting callback stays: a later show may still earn it.
    Invoke([this] { loadProcedure(); }, kRetryDelaySeconds);
    Logger::Log("HandleRewardedAdFailedToShow event received with message: " + args.Message);
}

void AdmobScript::HandleRewardedAdClosed(const RewardedAd*, const AdEventArgs&) {
    loadProcedure();
    Logger::Log("HandleRewardedAdClosed event received");
}

void AdmobScript::HandleUserEarnedReward(const RewardedAd*, const Reward& args) {
    Logger::Log("HandleRewardedAdRewarded event received for " + plainNumber(args.Amount) + " " + args.Type);
    if (Pallino* bridge = Pallino::Instance()) bridge->ShowAdEnd("Admob");
    if (earnedRewardCallback) {
        completeCallbackList.Push(std::move(earnedRewardCallback));
        // A moved-from std::function has an unspecified state, so it is emptied explicitly; a
        // second reward event then finds nothing to queue.
        earnedRewardCallback = nullptr;
    }
}

void AdmobScript::Update() { CallDueCallbacks(completeCallbackList, "AdmobScript"); }

}  // namespace tavimoor
