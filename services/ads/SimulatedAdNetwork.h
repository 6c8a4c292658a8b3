#pragma once
// Stand-ins for the AdMob and Audience Network client libraries on machines without them.
//
// Tests drive every event through the ads' driver members (CompleteLoad, FailLoad, EarnReward,
// Close, DestroyActivity, ...), which raise the event at once on the calling thread, so a test
// picks the thread an event arrives on. A mode makes the stand-ins answer by themselves, for
// manual play; their own answers arrive on the next frame, as a real network's would:
//   manual      nothing happens unless driven (the mode for tests)
//   fill        loads succeed; a show plays to the end and rewards ("coins", 10)
//   no-fill     every load fails with "No fill."
//   show-fails  loads succeed; every show fails
//   leave       loads succeed; the player leaves a shown ad before its end (no reward)
// Both networks refuse to show an ad that has not loaded, in every mode.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/ads/AdNetwork.h"

namespace tavimoor {

enum class SimulatedAdMode { Manual, Fill, NoFill, ShowFails, Leave };

// "manual", "fill", "no-fill", "show-fails", "leave"; nothing for any other text.
std::optional<SimulatedAdMode> ParseSimulatedAdMode(std::string_view text);
std::string_view SimulatedAdModeName(SimulatedAdMode mode);

// The environment variable that picks the mode of a run's simulated ad networks.
inline constexpr const char* kSimulatedAdsVariable = "TAVIMOOR_SIMULATED_ADS";
// The mode named by TAVIMOOR_SIMULATED_ADS, else `fallback`; an unknown name logs a warning.
SimulatedAdMode SimulatedAdModeFromEnvironment(SimulatedAdMode fallback);

// How a stand-in delivers its own answers. The default posts to the current World's main-thread
// queue (so they arrive on the next frame), or runs at once when there is no World.
using SimulatedDispatch = std::function<void(std::function<void()>)>;
SimulatedDispatch NextFrameDispatch();

// ---- AdMob ----------------------------------------------------------------------------------------

class SimulatedRewardedAd final : public RewardedAd, public std::enable_shared_from_this<SimulatedRewardedAd> {
public:
    enum class State { Created, Loading, Loaded, Failed, Showing, Closed };

    SimulatedRewardedAd(std::string adUnitId, SimulatedAdMode mode, SimulatedDispatch dispatch);

    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override { return state_ == State::Loaded; }
    void Show() override;

    // Drivers: each raises its event at once, on the calling thread.
    void CompleteLoad();
    void FailLoad(const std::string& message);
    void Open();
    void FailShow(const std::string& message);
    void EarnReward(const std::string& type, double amount);
    void Close();

    State state() const { return state_; }
    int loadCalls() const { return loadCalls_; }
    int showCalls() const { return showCalls_; }
    const std::string& adUnitId() const { return adUnitId_; }

private:
    template <class Step>
    void later(Step step);

    std::string adUnitId_;
    SimulatedAdMode mode_;
    SimulatedDispatch dispatch_;
    std::atomic<State> state_{State::Created};
    std::atomic<int> loadCalls_{0}, showCalls_{0};
};

class SimulatedAdmob final : public AdmobClient {
public:
    explicit SimulatedAdmob(SimulatedAdMode mode = SimulatedAdMode::Manual, SimulatedDispatch dispatch = NextFrameDispatch());

    void Initialize(std::function<void()> onComplete) override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

    int initializeCalls() const { return initializeCalls_; }
    // Every ad made so far, oldest first (main thread).
    const std::vector<std::shared_ptr<SimulatedRewardedAd>>& ads() const { return ads_; }
    // The newest ad; throws std::logic_error when none was made.
    SimulatedRewardedAd& last() const;

private:
    SimulatedAdMode mode_;
    SimulatedDispatch dispatch_;
    int initializeCalls_ = 0;
    std::vector<std::shared_ptr<SimulatedRewardedAd>> ads_;
};

// ---- Audience Network -----------------------------------------------------------------------------

class SimulatedRewardedVideoAd final : public RewardedVideoAd,
                                       public std::enable_shared_from_this<SimulatedRewardedVideoAd> {
public:
    enum class State { Created, Loading, Loaded, Failed, Showing, Closed };

    SimulatedRewardedVideoAd(std::string placementId, SimulatedAdMode mode, SimulatedDispatch dispatch);

    void Register(platform::GameObject* owner) override { registered_ = owner; }
    void LoadAd() override;
    bool IsValid() const override { return state_ == State::Loaded && !disposed_; }
    bool Show() override;
    void Dispose() override { disposed_ = true; }

    // Drivers: each raises its event at once, on the calling thread.
    void CompleteLoad();
    void FailLoad(const std::string& error);
    void LogImpression();
    void Click();
    void Close();
    void DestroyActivity();

    State state() const { return state_; }
    bool disposed() const { return disposed_; }
    platform::GameObject* registeredWith() const { return registered_; }
    int loadCalls() const { return loadCalls_; }
    int showCalls() const { return showCalls_; }
    const std::string& placementId() const { return placementId_; }

private:
    template <class Step>
    void later(Step step);

    std::string placementId_;
    SimulatedAdMode mode_;
    SimulatedDispatch dispatch_;
    platform::GameObject* registered_ = nullptr;
    std::atomic<State> state_{State::Created};
    std::atomic<bool> disposed_{false};
    std::atomic<int> loadCalls_{0}, showCalls_{0};
};

class SimulatedAudienceNetwork final : public AudienceNetworkClient {
public:
    explicit SimulatedAudienceNetwork(SimulatedAdMode mode = SimulatedAdMode::Manual,
                                      SimulatedDispatch dispatch = NextFrameDispatch());

    void Initialize() override { ++initializeCalls_; }
    std::shared_ptr<RewardedVideoAd> CreateRewardedVideoAd(const std::string& placementId) override;

    int initializeCalls() const { return initializeCalls_; }
    const std::vector<std::shared_ptr<SimulatedRewardedVideoAd>>& ads() const { return ads_; }
    SimulatedRewardedVideoAd& last() const;

private:
    SimulatedAdMode mode_;
    SimulatedDispatch dispatch_;
    int initializeCalls_ = 0;
    std::vector<std::shared_ptr<SimulatedRewardedVideoAd>> ads_;
};

}  // namespace tavimoor
