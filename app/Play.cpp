#include "app/Play.h"

#include <memory>

#include "platform/core/Log.h"
#include "platform/io/Device.h"
#include "platform/scene/AudioOutput.h"
#include "platform/scene/SoundKit.h"
#include "platform/widgets/Screen.h"
#include "platform/world/Application.h"
#include "platform/world/Time.h"
#include "platform/world/World.h"
#include "render/FrameRenderer.h"
#include "render/ScreenCapture.h"
#include "render/ScreenshotWriter.h"
#include "render/Window.h"
#include "script/bind/Watchdog.h"

namespace tavimoor::app {

void PlayFrames(platform::World& world, const RunOptions& options, const std::function<bool()>& betweenFrames) {
    std::unique_ptr<render::GameWindow> window;
    if (options.window) {
        // The window starts at the --screen size, halved while that is larger than a desktop.
        platform::Vector2 size = platform::Device::screenSize();
        while (size.x > 1600 || size.y > 1000) size = {size.x / 2, size.y / 2};
        try {
            window = std::make_unique<render::GameWindow>("tavimoor", static_cast<int>(size.x), static_cast<int>(size.y));
        } catch (const std::runtime_error& e) {
            throw UsageError(e.what());
        }
    }
    // A headless run is silent unless its mix goes into a file; a window run plays it on the device.
    platform::SoundKit& sound = platform::SoundKit::Instance();
    if (!options.audioOut.empty()) {
        try {
            sound.SetOutput(std::make_unique<platform::WavFileOutput>(options.audioOut));
        } catch (const std::runtime_error& e) {
            throw UsageError(std::string("--audio-out: ") + e.what());
        }
    } else if (window) {
        sound.SetOutput(std::make_unique<platform::SdlAudioOutput>());
    }
    // Without --dt the --screenshot pictures are encoded and written beside the frame loop.
    // Declared before the renderer, it outlives it: every picture is on disk before the run returns.
    render::ScreenshotWriter writer;
    // Made on first use: a headless run that takes no picture never loads a font.
    std::unique_ptr<render::FrameRenderer> renderer;
    auto draw = [&]() -> render::FrameRenderer& {
        if (!renderer) renderer = std::make_unique<render::FrameRenderer>();
        return *renderer;
    };
    int64_t frame = 0;
    while ((options.frames <= 0 || frame < options.frames) && !platform::Application::isQuitting()) {
        if (window && !window->PumpEvents()) {
            // Closing the window ends the run as the scripts' own quit would.
            platform::Application::Quit();
            break;
        }
        // The scripts hear of it, and the music holds, while another window has the focus.
        if (window) world.SetFocus(window->focused());
        world.RunFrame();
        ++frame;
        const int width = platform::Screen::width(), height = platform::Screen::height();
        bool drawn = false;
        for (const auto& shot : options.screenshots) {
            if (shot.frame != frame) continue;
            // Under --dt a picture is on disk before anything else runs, as the scripts could
            // look for it: the run stays the same from one time to the next.
            if (options.dt)
                draw().WritePng(shot.file, width, height);
            else
                writer.Submit(draw().DrawToSurface(width, height), shot.file);
            drawn = true;
        }
        if (options.draw && !drawn) draw().DrawToOwnSurface(width, height);
        if (render::ScreenCapture::pendingCount() > 0) render::ScreenCapture::Drain(draw(), bind::Watchdog::StopRequested);
        writer.Report(false);
        if (window) window->Present(draw());
        if (betweenFrames && !betweenFrames()) break;
    }
    platform::SoundKit::Instance().FinishOutput(platform::Time::realtimeSinceStartup());
    for (const auto& shot : options.screenshots)
        if (shot.frame > frame) platform::Log::Warning("screenshot " + shot.file + ": the run ended at frame " + std::to_string(frame));
}

}  // namespace tavimoor::app
