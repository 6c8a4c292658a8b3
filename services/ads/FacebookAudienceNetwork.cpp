/*
 * Keeps a rewarded video requested and queues the script's callback when the video closes. Awake
 * binds the relay and initialises the client before Start asks for the first ad; loadProcedure
 * attaches handlers to each new ad, and those update isLoaded and didClose or lead to another
 * load. ShowRewardedVideo stores the callback, didCloseVideo moves it to the due list, and Update
 * calls it.
 */
#include "services/ads/FacebookAudienceNetwork.h"

#include <stdexcept>

#include "base/Logger.h"
#include "platform/world/GameObject.h"

namespace tavimoor {

FacebookAudienceNetwork::FacebookAudienceNetwork(std::string placementId, std::shared_ptr<AudienceNetworkClient> client)
    : placementId_(std::move(placementId)), client_(std::move(client)) {
    if (!client_) throw std::invalid_argument("FacebookAudienceNetwork: no Audience Network client");
    SetWantsUpdate(true);
}

FacebookAudienceNetwork::~FacebookAudienceNetwork() {
    if (instance_ == this) instance_ = nullptr;
}

void FacebookAudienceNetwork::Awake() {
    instance_ = this;
    relay_.Bind();
    gameObject()->DontDestroyOnLoad();
    client_->Initialize();
}

void FacebookAudienceNetwork::Start() { loadProcedure(); }

void FacebookAudienceNetwork::OnDestroy() {
    // The ad may still report events after this; the relay drops them once the component is no
    // longer alive.
    if (rewardedVideoAd) rewardedVideoAd->Dispose();
    Logger::Log("RewardedVideoAdTest was destroyed!");
    if (instance_ == this) instance_ = nullptr;
}

void FacebookAudienceNetwork::loadProcedure() {
    // Reset before LoadAd, since didLoad may run inside that call and set it again. Until then
    // ShowRewardedVideo refuses.
    isLoaded = false;
    auto ad = client_->CreateRewardedVideoAd(placementId_);
    if (!ad) throw std::runtime_error("FacebookAudienceNetwork: the Audience Network client made no rewarded video");
    rewardedVideoAd = ad;
    ad->Register(gameObject());
    // Each event is replayed on the main thread while this component lives; the handlers do not
    // hold the component, which the ad may outlive.
    std::weak_ptr<platform::Object> self = weak_from_this();
    // A local copy, so the handlers carry their own relay and do not reach into a component that
    // may be gone.
    const EventRelay relay = relay_;
    auto on = [this, self, relay](void (FacebookAudienceNetwork::*handler)()) {
        return [this, self, relay, handler] { relay.Run(self, [this, handler] { (this->*handler)(); }); };
    };
    ad->RewardedVideoAdDidLoad = on(&FacebookAudienceNetwork::didLoad);
    // This event has an argument, which on() does not take. The text is copied because the
    // network's reference may not last until a queued replay.
    ad->RewardedVideoAdDidFailWithError = [this, self, relay](const std::string& error) {
        relay.Run(self, [this, error] { didFail(error); });
    };
    // The impression and click handlers only log, so they capture no this; the owner check still
    // applies to them.
    ad->RewardedVideoAdWillLogImpression = [self, relay] {
        relay.Run(self, [] { Logger::Log("RewardedVideo ad logged impression."); });
    };
    ad->RewardedVideoAdDidClick = [self, relay] { relay.Run(self, [] { Logger::Log("RewardedVideo ad clicked."); }); };
    ad->RewardedVideoAdDidClose = on(&FacebookAudienceNetwork::didCloseVideo);
    ad->RewardedVideoAdActivityDestroyed = on(&FacebookAudienceNetwork::activityDestroyed);
    ad->LoadAd();
}

void FacebookAudienceNetwork::didLoad() {
    Logger::Log("RewardedVideo ad loaded.");
    isLoaded = true;
    didClose = false;
    // An ad left unshown goes stale; a show cancels this.
    Invoke([this] { loadProcedure(); }, kStaleDelaySeconds);
}

void FacebookAudienceNetwork::didFail(const std::string& error) {
    Logger::Log("RewardedVideo ad failed to load with error: " + error);
    // Waiting also keeps a provider that fails inside LoadAd from re-entering loadProcedure
    // endlessly.
    Invoke([this] { loadProcedure(); }, kRetryDelaySeconds);
}

void FacebookAudienceNetwork::didCloseVideo() {
    Logger::Log("Rewarded video ad did close.");
    didClose = true;
    // Has to precede loadProcedure, which overwrites rewardedVideoAd and with it the means to
    // dispose of the closed ad.
    if (rewardedVideoAd) rewardedVideoAd->Dispose();
    loadProcedure();
    // Audience Network grants the reward on closing.
    if (earnedRewardCallback) {
        completeCallbackList.Push(std::move(earnedRewardCallback));
        earnedRewardCallback = nullptr;
    }
}

void FacebookAudienceNetwork::activityDestroyed() {
    if (!didClose) {
        Logger::Log("Rewarded video activity destroyed without being closed first.");
        Logger::Log("Game should resume. User should not get a reward.");
    }
    loadProcedure();
}

bool FacebookAudienceNetwork::CanShowAds() const { return rewardedVideoAd && rewardedVideoAd->IsValid(); }

void FacebookAudienceNetwork::GetAds() { loadProcedure(); }

void FacebookAudienceNetwork::ShowRewardedVideo(EarnedRewardCallback callback) {
    // A refused request returns before the callback is stored: the new one is dropped and an
    // earlier one still waiting stays.
    if (!isLoaded) {
        Logger::Log("Ad not loaded. Click load to request an ad.");
        return;
    }
    // Cleared at once, so a second call before the next didLoad is refused and cannot replace the
    // callback of the running show.
    isLoaded = false;
    earnedRewardCallback = std::move(callback);
    // Without this, the reload scheduled by didLoad could replace the ad while it is playing.
    CancelInvoke();
    rewardedVideoAd->Show();
}

void FacebookAudienceNetwork::Update() { CallDueCallbacks(completeCallbackList, "FacebookAudienceNetwork"); }

}  // namespace tavimoor
