#pragma once
// A component that can be switched off on its own: disabling it calls OnDisable and takes it out of
// the per-frame call lists; enabling it again calls OnEnable (and Start, if it never started).
#include "platform/world/Component.h"

namespace platform {

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    void setEnabled(bool on) { SetEnabled(on); }
    std::string_view typeName() const override { return "Behaviour"; }

protected:
    bool selfEnabled() const override { return enabled_; }

private:
    bool enabled_ = true;
};

}  // namespace platform
