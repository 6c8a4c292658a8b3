// The gesture kit: its switch and recognizer list, the recognizer base, and the any-touch and pan
// recognizers with their callbacks.
#include <memory>

#include "platform/widgets/GestureKit.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

void RegisterGesture(bind::Module& host) {
    using namespace platform;

    host.Enum<GestureState>("GestureKit.GestureState", {{"Possible", GestureState::Possible},
                                                        {"Began", GestureState::Began},
                                                        {"Changed", GestureState::Changed},
                                                        {"Ended", GestureState::Ended},
                                                        {"Canceled", GestureState::Canceled},
                                                        {"Recognized", GestureState::Recognized}});
    // Every member works on the one kit returned by Instance(). Add takes a shared pointer, so the
    // kit can keep a recognizer after the script drops it; Remove needs only a reference to say
    // which one to take out.
    host.Class<GestureKit>("GestureKit")
        .StaticProperty("enabled", [] { return GestureKit::Instance().enabled; },
                        [](bool on) { GestureKit::Instance().enabled = on; })
        .StaticFunction("Add", [](std::shared_ptr<GestureRecognizer> r) { GestureKit::Instance().Add(std::move(r)); })
        .StaticFunction("Remove", [](const GestureRecognizer& r) { GestureKit::Instance().Remove(r); })
        .StaticFunction("Clear", [] { GestureKit::Instance().Clear(); });
    // No constructor is bound for the base, so scripts create one of the two recognizers below.
    // state, position and pointerId are read-only.
    host.Class<GestureRecognizer>("GestureKit.Recognizer")
        .Field("enabled", &GestureRecognizer::enabled)
        .Property("state", &GestureRecognizer::state)
        .Property("position", &GestureRecognizer::position)
        .Property("pointerId", &GestureRecognizer::pointerId);
    // Created through make_shared because GestureKit.Add takes a shared pointer: the script and
    // the kit then hold the same object, and an OnTouch assigned after Add still reaches the
    // recognizer in the kit.
    host.Class<AnyTouchRecognizer>("GestureKit.AnyTouchRecognizer")
        .Base<GestureRecognizer>()
        .Constructor([] { return std::make_shared<AnyTouchRecognizer>(); })
        .Field("OnTouch", &AnyTouchRecognizer::OnTouch)
        .Property("touchCount", &AnyTouchRecognizer::touchCount);
    // The constructor takes no arguments, so minimumDistance and OnPan are set as fields
    // afterwards. The two translations and the start position have no setters.
    host.Class<PanRecognizer>("GestureKit.PanRecognizer")
        .Base<GestureRecognizer>()
        .Constructor([] { return std::make_shared<PanRecognizer>(); })
        .Field("minimumDistance", &PanRecognizer::minimumDistance)
        .Field("OnPan", &PanRecognizer::OnPan)
        .Property("translation", &PanRecognizer::translation)
        .Property("deltaTranslation", &PanRecognizer::deltaTranslation)
        .Property("startPosition", &PanRecognizer::startPosition);
}

}  // namespace tavimoor::surface
