/*
 * Publishes the bridge component and looks up the Android activity once, in Start, keeping the
 * handles in public fields.
 */
#include "services/analytics/Pallino.h"

#include <stdexcept>

#include "platform/world/GameObject.h"

namespace tavimoor {

Pallino::Pallino(std::shared_ptr<JavaBridge> bridge) : bridge_(std::move(bridge)) {
    if (!bridge_) throw std::invalid_argument("Pallino: no Java bridge");
}

Pallino::~Pallino() {
    if (instance_ == this) instance_ = nullptr;
}

void Pallino::Start() {
    instance_ = this;
    gameObject()->DontDestroyOnLoad();
    jc = bridge_->FindClass(kPlayerClassName);
    // A missing class leaves both handles null instead of failing, so users of jo must check it.
    jo = jc ? jc->GetStaticObject("currentActivity") : nullptr;
}

void Pallino::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

}  // namespace tavimoor
