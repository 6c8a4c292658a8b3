#pragma once
// Audience Network rewarded videos for the scripts: keeps one video loaded (replacing an unshown
// one after 2700 s and retrying a failed load after 120 s, both in game time), shows it on request
// and hands the script's reward callback back on the frame after the player closed the video.
//
// Main thread only; network events are replayed on the main thread (EventRelay).
#include <memory>
#include <string>

#include "platform/world/Component.h"
#include "services/ads/AdNetwork.h"
#include "services/ads/DueCallbacks.h"
#include "services/ads/EventRelay.h"

namespace tavimoor {

class FacebookAudienceNetwork : public platform::Component {
public:
    static constexpr double kRetryDelaySeconds = 120;
    static constexpr double kStaleDelaySeconds = 2700;

    FacebookAudienceNetwork(std::string placementId, std::shared_ptr<AudienceNetworkClient> client);
    ~FacebookAudienceNetwork() override;
    std::string_view typeName() const override { return "FacebookAudienceNetwork"; }

    // Set when the component is created; nullptr after it is destroyed.
    static FacebookAudienceNetwork* Instance() { return instance_; }

    // Whether the current video reports itself valid.
    bool CanShowAds() const;
    void GetAds();
    // Refused (with a log line, cb dropped) unless a video has loaded; otherwise cancels every
    // scheduled reload and shows it.
    void ShowRewardedVideo(EarnedRewardCallback EarnedRewardCallback);

    EarnedRewardCallback earnedRewardCallback;
    DueCallbackList completeCallbackList;
    std::shared_ptr<RewardedVideoAd> rewardedVideoAd;
    bool isLoaded = false;
    bool didClose = false;

    const std::string& placementId() const { return placementId_; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void loadProcedure();
    void didLoad();
    void didFail(const std::string& error);
    void didCloseVideo();
    void activityDestroyed();

    static inline FacebookAudienceNetwork* instance_ = nullptr;

    std::string placementId_;
    std::shared_ptr<AudienceNetworkClient> client_;
    EventRelay relay_;
};

}  // namespace tavimoor
