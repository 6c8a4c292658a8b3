/*
 * Connects the Facebook client to the game: Awake initialises or activates it, its callbacks
 * activate the app or stop game time, and LogEvent forwards events. The instance is published in
 * Start, later than the client's initialisation.
 */
#include "services/analytics/FaceBook.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/world/GameObject.h"
#include "platform/world/Time.h"
#include "platform/world/World.h"

namespace tavimoor {

FaceBook::FaceBook(std::shared_ptr<FacebookClient> client) : client_(std::move(client)) {
    if (!client_) throw std::invalid_argument("FaceBook: no Facebook client");
}

FaceBook::~FaceBook() {
    if (instance_ == this) instance_ = nullptr;
}

void FaceBook::Awake() {
    if (client_->IsInitialized()) {
        client_->ActivateApp();
        return;
    }
    // The library may outlive this component, so its callbacks hold the component weakly.
    std::weak_ptr<platform::Object> self = weak_from_this();
    client_->Init(
        [this, self] {
            // Holding the locked pointer keeps the component in memory during the call, and
            // IsAlive also rejects one that is destroyed but still referenced.
            auto alive = self.lock();
            if (platform::IsAlive(alive.get())) onInitComplete();
        },
        [](bool isGameShown) { onHideGame(isGameShown); });
}

void FaceBook::Start() {
    instance_ = this;
    gameObject()->DontDestroyOnLoad();
}

void FaceBook::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

void FaceBook::onInitComplete() {
    // Completion does not mean success, so the client is asked again before the app is activated.
    if (client_->IsInitialized()) {
        client_->ActivateApp();
    } else {
        platform::Log::Info("Failed to Initialize the Facebook SDK");
    }
}

// Static, so it needs no component and may be called after this one is gone; without a World it
// does nothing.
void FaceBook::onHideGame(bool isGameShown) {
    if (platform::World::Current() == nullptr) return;
    platform::Time::SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

void FaceBook::LogEvent(const std::string& eventName, const EventValues& eventValues) {
    AppEventParameters parameters;
    // Each value goes in as the variant's text alternative: "5" stays the string "5", not a
    // number.
    for (const auto& [key, value] : eventValues) parameters.emplace(key, value);
    client_->LogAppEvent(eventName, std::nullopt, parameters);
}

}  // namespace tavimoor
