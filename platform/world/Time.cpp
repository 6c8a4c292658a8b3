/*
 * Answers clock queries and holds the frame rate and quit requests for the current World. The
 * functions keep no state of their own: they read or write the loop state that Loop() returns, so
 * the values change as that loop advances.
 */
#include "platform/world/Time.h"

#include <cmath>
#include <stdexcept>

#include "platform/core/InvalidValue.h"
#include "platform/world/Application.h"
#include "platform/world/detail/WorldLoop.h"

namespace platform {

using detail::Loop;

float Time::deltaTime() {
    const auto& L = Loop();
    return L.inFixedStep ? static_cast<float>(L.fixedDeltaTime) : L.deltaTime;
}
float Time::unscaledDeltaTime() { return Loop().unscaledDeltaTime; }
double Time::time() {
    const auto& L = Loop();
    return L.inFixedStep ? L.fixedTime : L.time;
}
double Time::unscaledTime() { return Loop().unscaledTime; }
double Time::fixedTime() { return Loop().fixedTime; }
double Time::realtimeSinceStartup() {
    const auto& L = Loop();
    // A simulated clock answers from the loop's own count; otherwise the steady clock is read
    // anew, so two calls within one frame can differ.
    return L.simulatedDt ? L.realtime : wallClockSinceStartup();
}
double Time::wallClockSinceStartup() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Loop().startClock).count();
}
long long Time::frameCount() { return Loop().frameCount; }
float Time::fixedDeltaTime() { return static_cast<float>(Loop().fixedDeltaTime); }
float Time::timeScale() { return Loop().timeScale; }
void Time::SetTimeScale(float scale) {
    // The negated comparison also catches NaN, which a plain scale < 0 would let through. Zero is
    // accepted.
    if (!(scale >= 0) || !std::isfinite(scale)) ThrowInvalidValue("Time.timeScale", NumberText(scale) + " is not a finite number >= 0");
    Loop().timeScale = scale;
}
float Time::maximumDeltaTime() { return Loop().maximumDeltaTime; }

void Application::SetTargetFrameRate(int fps) { Loop().targetFrameRate = fps; }
int Application::targetFrameRate() { return Loop().targetFrameRate; }
void Application::Quit(int exitStatus) {
    detail::WorldLoop& loop = Loop();
    // The first request wins: Quit(1) followed by Quit(2) leaves the exit status at 1.
    if (loop.quitRequested) return;
    loop.quitRequested = true;
    loop.exitStatus = exitStatus;
}
int Application::exitStatus() { return Loop().exitStatus; }
bool Application::isQuitting() { return Loop().quitRequested; }

}  // namespace platform
