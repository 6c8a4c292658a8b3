#pragma once
// The only component of the scene "InitData": starts the script host.
#include "platform/world/Component.h"

namespace tavimoor {

class InitData : public platform::Component {
public:
    std::string_view typeName() const override { return "InitData"; }

protected:
    void Start() override;
};

}  // namespace tavimoor
