#pragma once
// The rewarded-ad networks as the ad components use them: the operations of the AdMob and the
// Audience Network client libraries, and the events those libraries raise.
//
// A provider may raise events on any thread and at any time after a load or show was asked for,
// also from inside LoadAd or Show. Subscribers are set before the first LoadAd and never changed
// afterwards, so a provider may read them from its own threads without locking.
#include <functional>
#include <memory>
#include <string>

namespace platform {
class GameObject;
}

namespace tavimoor {

// ---- AdMob ----------------------------------------------------------------------------------------

// The default request: no keywords, no targeting.
struct AdRequest {};

struct AdEventArgs {};

struct AdErrorEventArgs {
    std::string Message;
};

struct Reward {
    std::string Type;
    double Amount = 0;
};

// One AdMob rewarded ad: loaded once, shown at most once.
class RewardedAd {
public:
    virtual ~RewardedAd() = default;

    std::function<void()> OnAdLoaded;
    std::function<void(const AdErrorEventArgs&)> OnAdFailedToLoad;
    std::function<void()> OnAdOpening;
    std::function<void(const AdErrorEventArgs&)> OnAdFailedToShow;
    std::function<void(const Reward&)> OnUserEarnedReward;
    std::function<void()> OnAdClosed;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // An ad that cannot be shown answers with OnAdFailedToShow.
    virtual void Show() = 0;
};

class AdmobClient {
public:
    virtual ~AdmobClient() = default;
    virtual void Initialize(std::function<void()> onComplete) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
};

// ---- Audience Network -----------------------------------------------------------------------------

// One Audience Network rewarded video. After Dispose the object may still report events that were
// already under way (the video activity ending after its close, typically).
class RewardedVideoAd {
public:
    virtual ~RewardedVideoAd() = default;

    std::function<void()> RewardedVideoAdDidLoad;
    std::function<void(const std::string& error)> RewardedVideoAdDidFailWithError;
    std::function<void()> RewardedVideoAdWillLogImpression;
    std::function<void()> RewardedVideoAdDidClick;
    std::function<void()> RewardedVideoAdDidClose;
    std::function<void()> RewardedVideoAdActivityDestroyed;

    // Ties the ad to the scene object whose life it shares.
    virtual void Register(platform::GameObject* owner) = 0;
    virtual void LoadAd() = 0;
    virtual bool IsValid() const = 0;
    // False when nothing could be shown.
    virtual bool Show() = 0;
    virtual void Dispose() = 0;
};

class AudienceNetworkClient {
public:
    virtual ~AudienceNetworkClient() = default;
    virtual void Initialize() = 0;
    virtual std::shared_ptr<RewardedVideoAd> CreateRewardedVideoAd(const std::string& placementId) = 0;
};

}  // namespace tavimoor
