#pragma once
// AdMob rewarded ads for the scripts: keeps one ad loaded (reloading after a close at once and
// after a failure 60 s of game time later), shows it on request and hands the script's reward
// callback back on the frame after AdMob reports the reward.
//
// Main thread only. Events of the ad network may arrive on any thread; they are replayed on the
// main thread (EventRelay). The six Handle* members are what those events call.
#include <memory>
#include <string>

#include "platform/world/Component.h"
#include "services/ads/AdNetwork.h"
#include "services/ads/DueCallbacks.h"
#include "services/ads/EventRelay.h"

namespace tavimoor {

class AdmobScript : public platform::Component {
public:
    static constexpr double kRetryDelaySeconds = 60;

    AdmobScript(std::string adUnitId, std::shared_ptr<AdmobClient> client);
    ~AdmobScript() override;
    std::string_view typeName() const override { return "AdmobScript"; }

    // Set when the component first runs; nullptr before that and after it is destroyed.
    static AdmobScript* Instance() { return instance_; }

    // Whether the current ad reports itself loaded (false before the first load was asked for).
    bool CanShowAds() const;
    // Starts a fresh load now: a new ad replaces the current one.
    void GetAds();
    // Keeps cb as the waiting callback (replacing one still waiting) and asks the ad to show.
    void ShowAds(EarnedRewardCallback EarnedRewardCallback);

    void HandleRewardedAdLoaded(const RewardedAd* sender, const AdEventArgs& args);
    void HandleRewardedAdFailedToLoad(const RewardedAd* sender, const AdErrorEventArgs& args);
    void HandleRewardedAdOpening(const RewardedAd* sender, const AdEventArgs& args);
    void HandleRewardedAdFailedToShow(const RewardedAd* sender, const AdErrorEventArgs& args);
    void HandleRewardedAdClosed(const RewardedAd* sender, const AdEventArgs& args);
    void HandleUserEarnedReward(const RewardedAd* sender, const Reward& args);

    std::shared_ptr<RewardedAd> rewardedAd;
    EarnedRewardCallback earnedRewardCallback;
    DueCallbackList completeCallbackList;

    const std::string& adUnitId() const { return adUnitId_; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void loadProcedure();

    static inline AdmobScript* instance_ = nullptr;

    std::string adUnitId_;
    std::shared_ptr<AdmobClient> client_;
    EventRelay relay_;
};

}  // namespace tavimoor
