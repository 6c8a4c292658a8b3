#pragma once
// The desktop window of `tavimoor run --window`: SDL2 for the window, its events and the copy to
// the screen; the frame itself is drawn by FrameRenderer into a cairo surface of the window's size.
// Mouse, wheel, touch, typed text and the editing keys go into the platform input queue (the same
// stream headless tests push into); the screen size follows the window.
#include <memory>
#include <string>

#include "platform/core/Math.h"

namespace render {

class FrameRenderer;

class GameWindow {
public:
    // Opens a resizable window of the given size; throws std::runtime_error when no display or
    // window can be had.
    GameWindow(const std::string& title, int width, int height);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Moves the window's pending events into the input queue. False once the window was closed.
    bool PumpEvents();
    // Whether the window has the keyboard focus, as of the last PumpEvents.
    bool focused() const;
    // Draws the current frame and shows it.
    void Present(FrameRenderer& renderer);

    int width() const;
    int height() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace render
