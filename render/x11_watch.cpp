// Kept apart from Window.cpp: the X11 headers define macros (None, Status, ...) that clash with
// the host's names.
#include "render/x11_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <stdexcept>

#include "platform/core/SharedLibrary.h"

#define TAVIMOOR_X11_FUNCTIONS(X) X(XSetErrorHandler) X(XSync)

namespace render::x11 {

namespace {

struct Xlib {
    TAVIMOOR_X11_FUNCTIONS(TAVIMOOR_LIBRARY_POINTER)
};

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// Xlib has one error handler per process, called on the thread whose request failed.
std::atomic<::Window> watched{0};
std::atomic<bool> gone{false};
Display* display = nullptr;
ErrorHandler previous = nullptr;
const Xlib* xlib = nullptr;

int onError(Display* d, XErrorEvent* error) {
    const ::Window w = watched.load();
    if (w != 0 && error->resourceid == w &&
        (error->error_code == BadWindow || error->error_code == BadDrawable || gone.load())) {
        gone = true;
        return 0;
    }
    return previous ? previous(d, error) : 0;
}

}  // namespace

void WatchWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    try {
        // Both are loaded already once SDL has an X11 window: this only looks them up.
        const platform::LibrarySet sdlLibrary("the window", {"libSDL2-2.0.so.0"});
        decltype(&::SDL_GetWindowWMInfo) getInfo = nullptr;
        sdlLibrary.Find(getInfo, "SDL_GetWindowWMInfo");
        if (!getInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
        static const Xlib table = [] {
            const platform::LibrarySet libraries("the window", {"libX11.so.6"});
            Xlib table{};
            TAVIMOOR_X11_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
            return table;
        }();
        xlib = &table;
    } catch (const std::runtime_error&) {
        return;
    }
    gone = false;
    display = info.info.x11.display;
    watched = info.info.x11.window;
    previous = xlib->XSetErrorHandler(onError);
}

void Unwatch() {
    if (xlib == nullptr || watched.load() == 0) return;
    // The answers to requests already made (destroying a window that is gone, say) still come here.
    xlib->XSync(display, False);
    xlib->XSetErrorHandler(previous);
    watched = 0;
}

bool WindowGone() { return gone.load(); }

}  // namespace render::x11
