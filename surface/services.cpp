// Platform services: the ad components, the analytics entry points and their constant names, the
// publisher bridge, local notifications and the log capture. The ad event handlers take the sender
// and the event's data as the network hands them over; scripts that call them build the data with
// AdmobScript.AdErrorEventArgs(message) and AdmobScript.Reward(type, amount).
#include <cstdint>
#include <string>

#include "script/bind/Module.h"
#include "services/ads/AdmobScript.h"
#include "services/ads/FacebookAudienceNetwork.h"
#include "services/analytics/AnalyticsEventNames.h"
#include "services/analytics/AppsFlyerObject.h"
#include "services/analytics/FaceBook.h"
#include "services/analytics/Pallino.h"
#include "services/capture/ExceptionCatcher.h"
#include "services/notifications/MobileNotification.h"
#include "surface/Registrations.h"

TAVIMOOR_BIND_VALUE_TYPE(tavimoor::ScheduledNotification);

namespace tavimoor::surface {

// FaceBook and ExceptionCatcher are registered through host.Reflect, while the other components
// use host.Class. Member functions bound by pointer take their signature from the class, so
// changing a parameter there changes what scripts must pass without an edit here.
void RegisterServices(bind::Module& host) {
    using Admob = AdmobScript;
    using Sender = bind::LuaRef;  // whatever the caller passes; the handlers do not read it
    // The handler lambdas adapt the script's call to the native signature. The script's sender is
    // dropped and nullptr is passed in its place. Loaded, opening and closed also drop the second
    // argument and pass an empty value, so a script can give anything there. The two failure
    // handlers and the reward handler do forward theirs, so they need a real AdErrorEventArgs or
    // Reward: HandleUserEarnedReward(x, AdmobScript.Reward("coins", 5)) reaches the component with
    // an amount of 5.0.
    host.Class<Admob>("AdmobScript")
        .Base<platform::Component>()
        .StaticProperty("Instance", &Admob::Instance)
        .Function("CanShowAds", &Admob::CanShowAds)
        .Function("GetAds", &Admob::GetAds)
        .Function("ShowAds", &Admob::ShowAds)
        .Function("HandleRewardedAdLoaded", [](Admob& a, Sender, bind::LuaRef) { a.HandleRewardedAdLoaded(nullptr, {}); })
        .Function("HandleRewardedAdFailedToLoad",
                  [](Admob& a, Sender, const AdErrorEventArgs& args) { a.HandleRewardedAdFailedToLoad(nullptr, args); })
        .Function("HandleRewardedAdOpening", [](Admob& a, Sender, bind::LuaRef) { a.HandleRewardedAdOpening(nullptr, {}); })
        .Function("HandleRewardedAdFailedToShow",
                  [](Admob& a, Sender, const AdErrorEventArgs& args) { a.HandleRewardedAdFailedToShow(nullptr, args); })
        .Function("HandleRewardedAdClosed", [](Admob& a, Sender, bind::LuaRef) { a.HandleRewardedAdClosed(nullptr, {}); })
        .Function("HandleUserEarnedReward", [](Admob& a, Sender, const Reward& args) { a.HandleUserEarnedReward(nullptr, args); });
    // The constructor lets a script build the argument that the two failure handlers above
    // require.
    host.Class<AdErrorEventArgs>("AdmobScript.AdErrorEventArgs")
        .Constructor([](const std::string& message) { return std::make_shared<AdErrorEventArgs>(AdErrorEventArgs{message}); })
        .Field("Message", &AdErrorEventArgs::Message);
    // The braces fill Reward in order, type and then amount, which matches the order of the
    // script's arguments. They also reject a narrowing conversion of the amount.
    host.Class<Reward>("AdmobScript.Reward")
        .Constructor([](const std::string& type, double amount) { return std::make_shared<Reward>(Reward{type, amount}); })
        .Field("Type", &Reward::Type)
        .Field("Amount", &Reward::Amount);

    using Fan = FacebookAudienceNetwork;
    // Scripts get the calls that query, fetch and show ads. Unlike AdmobScript, no event handlers
    // are bound, so a script cannot simulate this network's callbacks.
    host.Class<Fan>("FacebookAudienceNetwork")
        .Base<platform::Component>()
        .StaticProperty("Instance", &Fan::Instance)
        .Function("ShowRewardedVideo", &Fan::ShowRewardedVideo)
        .Function("CanShowAds", &Fan::CanShowAds)
        .Function("GetAds", &Fan::GetAds);

    host.Class<AppsFlyerObject>("AppsFlyerObject")
        .Base<platform::Component>()
        .StaticProperty("Instance", &AppsFlyerObject::Instance)
        .Function("TrackEvent", &AppsFlyerObject::TrackEvent);

    // The 61 names, in their declared order.
    auto names = host.Class<AnalyticsEventNames>("AnalyticsEventNames");
    // Names and values both come from AnalyticsEventNames::All(), so an event name added there
    // reaches scripts without a change here. The builder is kept in a variable because the
    // constants are attached one at a time in a loop instead of in a chain.
    for (const auto& [name, value] : AnalyticsEventNames::All()) names.Constant(name, value);

    host.Class<Pallino>("Pallino")
        .Base<platform::Component>()
        .StaticProperty("Instance", &Pallino::Instance)
        .Function("CallAndroidlogEvent", &Pallino::CallAndroidlogEvent)
        .Function("StartShowAd", &Pallino::StartShowAd)
        .Function("ShowAdEnd", &Pallino::ShowAdEnd)
        .Function("TaskEndAll", &Pallino::TaskEndAll)
        .Function("StartGame", &Pallino::StartGame);

    // Scripts schedule and cancel through these functions; the records bound below offer no way to
    // do it.
    host.Class<MobileNotification>("MobileNotification")
        .Base<platform::Component>()
        .StaticProperty("Instance", &MobileNotification::Instance)
        .Function("SendNotification", &MobileNotification::SendNotification)
        .Function("CancelAllNotification", &MobileNotification::CancelAllNotification)
        .Function("GetScheduledNotifications", &MobileNotification::GetScheduledNotifications);
    // The four fields are read-only, so a script cannot reschedule a notification by writing to
    // its record. It has to go through SendNotification and CancelAllNotification.
    host.Value<ScheduledNotification>("MobileNotification.sScheduled")
        .ReadOnlyField("Title", &ScheduledNotification::Title)
        .ReadOnlyField("Text", &ScheduledNotification::Text)
        .ReadOnlyField("SecondsLeft", &ScheduledNotification::SecondsLeft)
        .ReadOnlyField("RepeatSeconds", &ScheduledNotification::RepeatSeconds);

    // Reached reflectively: not part of the generated surface, the same members.
    host.Reflect<FaceBook>("FaceBook")
        .Base<platform::Component>()
        .StaticProperty("Instance", &FaceBook::Instance)
        .Function("LogEvent", &FaceBook::LogEvent);

    // The capacity is read once, during registration, while logQueueCount runs its lambda at each
    // read and so follows the queue. Both are cast to int32_t, which gives scripts the same
    // integer type on both sides when they compare the count with the capacity.
    host.Reflect<ExceptionCatcher>("ExceptionCatcher")
        .Base<platform::Component>()
        .Constant("kCapacity", static_cast<int32_t>(ExceptionCatcher::kCapacity))
        .Property("logQueueCount", [](const ExceptionCatcher& c) { return static_cast<int32_t>(c.logQueueCount()); });
}

}  // namespace tavimoor::surface
