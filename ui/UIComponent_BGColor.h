#pragma once
// Gives a background image a colour picked at random from `colors` when it starts, never the index
// picked last (curIdx, shared by every instance in the process). With one colour that was picked
// last, no other candidate remains: the component then takes that colour again, so a one-entry list
// always shows its colour.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/widgets/Image.h"
#include "platform/world/Behaviour.h"

namespace tavimoor {

class UIComponent_BGColor : public platform::Behaviour {
public:
    std::string_view typeName() const override { return "UIComponent_BGColor"; }
    std::shared_ptr<platform::Component> Clone() const override { return std::make_shared<UIComponent_BGColor>(*this); }

    platform::Ref<platform::Image> target;
    std::vector<platform::Color> colors;
    static inline int32_t curIdx = -1;

    // The pick of a start; also callable again.
    void Pick();
    // Seeds the generator the picks use (tests); it starts from the system's entropy.
    static void SetRandomSeed(uint32_t seed);

protected:
    void Start() override { Pick(); }
};

}  // namespace tavimoor
