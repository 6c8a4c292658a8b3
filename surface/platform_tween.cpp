// The tweening library: its manager, tweens of every value type, transform, spline, spring and
// action tweens, splines and its enumerations.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/tween/ActionTween.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Spline.h"
#include "platform/tween/SplineTween.h"
#include "platform/tween/SpringTween.h"
#include "platform/tween/Targets.h"
#include "platform/tween/TransformTween.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/ValueTween.h"
#include "surface/EaseNames.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

namespace {

namespace tw = platform::tween;

// A tween target over a property that a script reads and writes with two functions, get(owner)
// and set(owner, value). With an owner (an engine object) the tween stops itself once the owner is
// destroyed; without one it runs until it ends. A function that raises is logged and stops the
// tween as a vanished target would (without its completion callback), rather than raising again
// every frame.
template <class T>
class ScriptProperty final : public tw::TweenTarget<T> {
public:
    using Get = std::function<T(platform::Object*)>;
    using Set = std::function<void(platform::Object*, const T&)>;

    static std::shared_ptr<tw::TweenTarget<T>> Make(platform::Object* owner, Get get, Set set) {
        if (!get || !set) throw std::invalid_argument("a property tween needs a getter and a setter function");
        if (owner && owner->destroyed()) throw std::invalid_argument("tween target \"" + owner->name() + "\" is destroyed");
        return std::make_shared<ScriptProperty>(owner, std::move(get), std::move(set));
    }
    ScriptProperty(platform::Object* owner, Get get, Set set)
        : owner_(owner), get_(std::move(get)), set_(std::move(set)) {
        if (owner) life_ = tw::detail::Life(tw::SharedOf(*owner));
    }
    const void* owner() const override { return owner_; }
    bool alive() const override { return owner_ == nullptr || life_.alive(); }
    bool TryGet(T& out) const override {
        return alive() && guarded([&] { out = get_(owner_); });
    }
    bool TrySet(const T& value) override {
        return alive() && guarded([&] { set_(owner_, value); });
    }

private:
    template <class F>
    static bool guarded(F&& f) {
        try {
            f();
            return true;
        } catch (const std::exception& e) {
            platform::Log::Exception(e.what(), "TweenKit property");
            return false;
        }
    }

    platform::Object* owner_;
    tw::detail::Life life_;
    Get get_;
    Set set_;
};

template <class T>
void registerValueTween(bind::Module& host, const char* name) {
    using VT = tw::ValueTween<T>;
    using P = ScriptProperty<T>;
    host.Class<VT>(name)
        .template Base<tw::Tween>()
        // A property tween, not started: from the value get(owner) gives when it begins to `to`.
        .StaticFunction("Property", [](platform::Object* owner, typename P::Get get, typename P::Set set, const T& to,
                                       float duration) {
            auto t = std::make_shared<VT>();
            t->Init(P::Make(owner, std::move(get), std::move(set)), to, duration);
            return t;
        })
        .Function("SetFrom", [](VT& t, const T& v) -> VT& { return t.SetFrom(v); })
        .Function("SetTo", [](VT& t, const T& v) -> VT& { return t.SetTo(v); })
        .Property("from", [](const VT& t) { return t.from(); })
        .Property("to", [](const VT& t) { return t.to(); })
        .Property("endValue", [](const VT& t) { return t.end(); });
}

template <class T>
void registerSpring(bind::Module& host, const char* name) {
    using ST = tw::SpringTween<T>;
    using P = ScriptProperty<T>;
    host.Class<ST>(name)
        .template Base<tw::Tween>()
        // A spring on a script property, not started (frequency 3 and damping ratio 0.5 unless given).
        .StaticFunction("Property", [](platform::Object* owner, typename P::Get get, typename P::Set set, const T& to,
                                       std::optional<float> frequency, std::optional<float> dampingRatio) {
            auto t = std::make_shared<ST>();
            t->Init(P::Make(owner, std::move(get), std::move(set)), to, frequency.value_or(3), dampingRatio.value_or(0.5f));
            return t;
        })
        .Function("SetSpring", [](ST& t, float f, float d) -> ST& { return t.SetSpring(f, d); })
        .Function("SetTo", [](ST& t, const T& v) -> ST& { return t.SetTo(v); })
        .Function("SetVelocity", [](ST& t, const T& v) -> ST& { return t.SetVelocity(v); })
        .Function("SetSettleDistance", [](ST& t, float d) -> ST& { return t.SetSettleDistance(d); })
        .Property("value", [](const ST& t) { return t.value(); })
        .Property("velocity", [](const ST& t) { return t.velocity(); });
}

}  // namespace

void RegisterPlatformTween(bind::Module& host) {
    const bind::FiniteNumbers finite(host);
    using namespace platform;

    host.Enum<tw::EaseType>("TweenKit.EaseType", TAVIMOOR_EASES(tw::EaseType));
    host.Enum<tw::LoopType>("TweenKit.LoopType", {{"None", tw::LoopType::None},
                                                  {"RestartFromBeginning", tw::LoopType::RestartFromBeginning},
                                                  {"PingPong", tw::LoopType::PingPong}});
    host.Enum<tw::SplineOrientation>("TweenKit.SplineOrientation",
                                     {{"None", tw::SplineOrientation::None},
                                      {"TwoDimensional", tw::SplineOrientation::TwoDimensional},
                                      {"ThreeDimensional", tw::SplineOrientation::ThreeDimensional}});
    host.Enum<tw::TransformProperty>("TweenKit.TransformProperty",
                                     {{"Position", tw::TransformProperty::Position},
                                      {"LocalPosition", tw::TransformProperty::LocalPosition},
                                      {"LocalScale", tw::TransformProperty::LocalScale},
                                      {"Eulers", tw::TransformProperty::Eulers},
                                      {"LocalEulers", tw::TransformProperty::LocalEulers}});
    host.Enum<tw::TweenState>("TweenKit.TweenState", {{"Idle", tw::TweenState::Idle},
                                                      {"Running", tw::TweenState::Running},
                                                      {"Paused", tw::TweenState::Paused},
                                                      {"Finished", tw::TweenState::Finished}});

    using tw::Tween;
    host.Class<Tween>("TweenKit.Tween")
        .Constant("InfiniteLoops", Tween::kInfiniteLoops)
        .Function("SetEase", &Tween::SetEase)
        .Function("SetDelay", &Tween::SetDelay)
        .Function("SetDuration", &Tween::SetDuration)
        .Function("SetTimeScale", &Tween::SetTimeScale)
        .Function("SetIgnoreTimeScale", &Tween::SetIgnoreTimeScale)
        .Function("SetLoops", [](Tween& t, tw::LoopType type, std::optional<int32_t> count,
                                 std::optional<float> delayBetweenLoops) -> Tween& {
            return t.SetLoops(type, count.value_or(Tween::kInfiniteLoops), delayBetweenLoops.value_or(0));
        })
        .Function("SetRelative", &Tween::SetRelative)
        .Function("SetOnComplete", [](Tween& t, std::optional<Tween::Callback> cb) -> Tween& {
            return t.SetOnComplete(cb ? std::move(*cb) : Tween::Callback());
        })
        .Function("SetOnLoop", [](Tween& t, std::optional<Tween::Callback> cb) -> Tween& {
            return t.SetOnLoop(cb ? std::move(*cb) : Tween::Callback());
        })
        // Any engine object (a window, a scene object) to stop or find tweens by; nil clears it.
        .Function("SetContext", [](Tween& t, Object* context) -> Tween& { return t.SetContext(context); })
        .Function("SetNext", [](Tween& t, std::shared_ptr<Tween> next) -> Tween& { return t.SetNext(std::move(next)); })
        .Function("Start", &Tween::Start)
        .Function("Pause", &Tween::Pause)
        .Function("Resume", &Tween::Resume)
        .Function("Stop", [](Tween& t, std::optional<bool> complete) { t.Stop(complete.value_or(false)); })
        .Function("JumpTo", &Tween::JumpTo)
        .Function("Reverse", &Tween::Reverse)
        .Function("IsRunning", &Tween::IsRunning)
        .Property("state", &Tween::state)
        .Property("ease", &Tween::ease)
        .Property("delay", &Tween::delay)
        .Property("duration", &Tween::duration)
        .Property("timeScale", &Tween::timeScale)
        .Property("loopType", &Tween::loopType)
        .Property("loopCount", &Tween::loopCount)
        .Property("elapsed", &Tween::elapsed)
        .Property("completedLoops", &Tween::completedLoops)
        .Property("reversed", &Tween::reversed);

    registerValueTween<float>(host, "TweenKit.FloatTween");
    registerValueTween<Vector2>(host, "TweenKit.Vector2Tween");
    registerValueTween<Vector3>(host, "TweenKit.Vector3Tween");
    registerValueTween<Vector4>(host, "TweenKit.Vector4Tween");
    registerValueTween<Color>(host, "TweenKit.ColorTween");
    registerValueTween<Quaternion>(host, "TweenKit.QuaternionTween");
    registerValueTween<Rect>(host, "TweenKit.RectTween");
    host.Class<tw::TransformTween>("TweenKit.TransformTween")
        .Base<tw::ValueTween<Vector3>>()
        .Property("transform", &tw::TransformTween::transform)
        .Property("property", &tw::TransformTween::property);
    registerSpring<float>(host, "TweenKit.FloatSpringTween");
    registerSpring<Vector2>(host, "TweenKit.Vector2SpringTween");
    registerSpring<Vector3>(host, "TweenKit.Vector3SpringTween");
    registerSpring<Color>(host, "TweenKit.ColorSpringTween");
    // A spring on a transform's position, scale or Euler angles, not started.
    host.Class<tw::SpringTween<Vector3>>("TweenKit.Vector3SpringTween")
        .StaticFunction("Transform", [](Transform& transform, tw::TransformProperty property, const Vector3& to,
                                        std::optional<float> frequency, std::optional<float> dampingRatio) {
            auto t = std::make_shared<tw::SpringTween<Vector3>>();
            t->Init(tw::TransformTarget(transform, property), to, frequency.value_or(3), dampingRatio.value_or(0.5f));
            return t;
        });

    host.Class<tw::Spline>("TweenKit.Spline")
        .Constructor([](const std::vector<Vector3>& nodes, std::optional<bool> bezier, std::optional<bool> straight) {
            return std::make_shared<tw::Spline>(nodes, bezier.value_or(false), straight.value_or(false));
        })
        .StaticFunction("Load", [](const std::string& name, std::optional<bool> bezier, std::optional<bool> straight) {
            return std::make_shared<tw::Spline>(tw::Spline::Load(name, bezier.value_or(false), straight.value_or(false)));
        })
        .Function("ClosePath", &tw::Spline::ClosePath)
        .Function("Reverse", &tw::Spline::Reverse)
        .Function("GetPoint", &tw::Spline::GetPoint)
        .Function("GetDirection", &tw::Spline::GetDirection)
        .Property("closed", &tw::Spline::closed)
        .Property("length", &tw::Spline::length)
        .Property("nodes", [](const tw::Spline& s) { return s.nodes(); });
    host.Class<tw::SplineTween>("TweenKit.SplineTween")
        .Base<Tween>()
        .Property("transform", &tw::SplineTween::transform)
        .Property("spline", [](const tw::SplineTween& t) { return t.spline(); })
        .Property("isLocal", &tw::SplineTween::isLocal)
        .Property("orientation", &tw::SplineTween::orientation);

    host.Class<tw::ActionTween>("TweenKit.ActionTween")
        .Base<Tween>()
        .StaticFunction("RunAfter", [](float seconds, std::function<void()> fn, Object* owner) {
            return tw::RunAfter(seconds, std::move(fn), owner);
        })
        .StaticFunction("RunFor", [](float seconds, tw::ActionTween::Action fn, Object* owner) {
            return tw::RunFor(seconds, std::move(fn), owner);
        });

    using M = tw::TweenManager;
    host.Class<M>("TweenKit.TweenManager")
        .StaticProperty("Instance", []() -> M& { return M::Instance(); })
        .Property("runningCount", [](const M& m) { return static_cast<int32_t>(m.runningCount()); })
        .Property("recycleTweens", &M::recycleTweens, &M::SetRecycleTweens)
        .Function("AllTweens", &M::AllTweens)
        .Function("TweensOf", [](const M& m, Object* target) { return m.TweensOf(target); })
        .Function("TweensWithContext", [](const M& m, Object* context) { return m.TweensWithContext(context); })
        .Function("IsTweening", [](const M& m, Object* target) { return m.IsTweening(target); })
        .Function("StopAll", [](M& m, std::optional<bool> complete) { return m.StopAll(complete.value_or(false)); })
        .Function("StopTweensOf", [](M& m, Object* target, std::optional<bool> complete) {
            return m.StopTweensOf(target, complete.value_or(false));
        })
        .Function("StopTweensWithContext", [](M& m, Object* context, std::optional<bool> complete) {
            return m.StopTweensWithContext(context, complete.value_or(false));
        });
}

}  // namespace tavimoor::surface
