#pragma once
// Another X client (a window manager, or a tool such as `xdotool windowclose`) may destroy the
// game's window outright instead of asking it to close. SDL sees no close request then, and the
// next drawing call names a window that is gone: Xlib's default answer to that error ends the
// process with status 1, before the scripts' shutdown. Watching the window takes those errors as
// the window's close instead.
struct SDL_Window;

namespace render::x11 {

// Watches `window` when it is an X11 window (SDL must be loaded); does nothing on other video
// drivers, or when the X library cannot be reached.
void WatchWindow(SDL_Window* window);
// Stops watching once the display has answered every request made so far; later errors go to the
// handler that was there before. Call it after the window is destroyed, before SDL closes the display.
void Unwatch();
// True once the watched window has been found destroyed.
bool WindowGone();

}  // namespace render::x11
