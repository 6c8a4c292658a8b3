#pragma once
// The current World's clocks. Game time (time, deltaTime) runs at timeScale; unscaled and real
// time do not. Inside a fixed step, time is the fixed-step time and deltaTime is fixedDeltaTime.
namespace platform {

class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static double time();
    static double unscaledTime();
    static double fixedTime();
    static double realtimeSinceStartup();
    static long long frameCount();
    static float fixedDeltaTime();  // 0.02
    static float timeScale();
    // Negative scales are refused (std::invalid_argument).
    static void SetTimeScale(float scale);
    static float maximumDeltaTime();
};

}  // namespace platform
