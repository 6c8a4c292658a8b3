#pragma once
// The running application: its target frame rate and its end. Reaches the current World.
namespace platform {

class Application {
public:
    // Frames per second the real-clock loop is paced to; -1 (the initial value) or any value
    // below 1 paces at 30, the mobile default. No effect on a simulated clock.
    static void SetTargetFrameRate(int framesPerSecond);
    static int targetFrameRate();
    // Ends World::Run after the current frame. The exit status is the run's to use (the executable
    // exits with it); the first Quit of a run sets it, later ones change nothing.
    static void Quit(int exitStatus = 0);
    static bool isQuitting();
    static int exitStatus();
};

}  // namespace platform
