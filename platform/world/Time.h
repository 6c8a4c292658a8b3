#pragma once
// The current World's clocks. Game time (time, deltaTime) runs at timeScale; unscaled and real
// time do not. Inside a fixed step, time is the fixed-step time and deltaTime is fixedDeltaTime.
// On a simulated clock every one of them follows the simulation, real time included, so that a
// run plays the same every time; only the wall clock reads the machine's clock then.
namespace platform {

class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static double time();
    static double unscaledTime();
    static double fixedTime();
    static double realtimeSinceStartup();
    // Seconds of the machine's steady clock since the World started, on a simulated clock too: for
    // timing what happens outside the simulation (network answers, downloads).
    static double wallClockSinceStartup();
    static long long frameCount();
    static float fixedDeltaTime();  // 0.02
    static float timeScale();
    // Negative scales are refused (std::invalid_argument).
    static void SetTimeScale(float scale);
    static float maximumDeltaTime();
};

}  // namespace platform
