/*
 * Shows frames in an SDL2 desktop window and passes its input on to the platform layer. The
 * constructor refuses to run without a visible desktop, then creates window, renderer and the pair
 * of cairo surface and streaming texture that resize keeps at the window's size. PumpEvents turns
 * queued SDL events into Input calls and says whether the window is still open. Present has the
 * FrameRenderer draw into the surface, copies the pixels to the texture and shows it. Both work on
 * the same Impl, so a resize handled while pumping sets the size of the next frame.
 */
#include "render/Window.h"

#include <cstdlib>
#include <map>
#include <stdexcept>

#include <SDL.h>

#include "platform/core/SharedLibrary.h"
#include "platform/io/Device.h"
#include "platform/widgets/Input.h"
#include "render/DrawingLibrary.h"
#include "render/FrameRenderer.h"
#include "render/x11_watch.h"

// Every SDL2 function the window calls.
#define TAVIMOOR_SDL_FUNCTIONS(X) \
    X(SDL_CreateRenderer) \
    X(SDL_CreateTexture) \
    X(SDL_CreateWindow) \
    X(SDL_DestroyRenderer) \
    X(SDL_DestroyTexture) \
    X(SDL_DestroyWindow) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_GetError) \
    X(SDL_GetMouseState) \
    X(SDL_GetWindowSize) \
    X(SDL_InitSubSystem) \
    X(SDL_PollEvent) \
    X(SDL_QuitSubSystem) \
    X(SDL_RenderCopy) \
    X(SDL_RenderPresent) \
    X(SDL_StartTextInput) \
    X(SDL_StopTextInput) \
    X(SDL_UpdateTexture)

namespace render {

namespace {

// SDL2 and the display libraries it brings in are loaded when the first window opens, like the
// drawing libraries (see DrawingLibrary.h): most runs have no window.
struct Sdl {
    // The function list is expanded twice: here into one pointer per function, and in get into the
    // lookups that fill them. A new SDL call must be added to the list before sdl() can offer it.
    TAVIMOOR_SDL_FUNCTIONS(TAVIMOOR_LIBRARY_POINTER)

    // Throws std::runtime_error when the library or one of its functions cannot be found.
    static const Sdl& get() {
        // Initialised on the first call only. If loading throws, the static stays uninitialised
        // and the next call tries again.
        static const Sdl table = [] {
            const platform::LibrarySet libraries("cannot open a window", {"libSDL2-2.0.so.0"});
            Sdl table{};
            TAVIMOOR_SDL_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
            return table;
        }();
        return table;
    }
};

const Sdl& sdl() { return Sdl::get(); }

}  // namespace

// Holds raw handles that its own destruction does not release: GameWindow's destructor does so,
// and the constructor cleans up by hand before it throws. The surface and texture share one size,
// width by height.
struct GameWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    cairo_surface_t* surface = nullptr;
    int width = 0, height = 0;
    bool closed = false;
    bool focused = true;
    std::map<SDL_FingerID, int> fingers;  // SDL's finger ids to small ids, as devices number touches

    // Needs the renderer to exist. Both buffers are replaced, so the earlier picture is gone until
    // the next Present. Sizes below 1 are raised to 1, so neither buffer is created empty, and the
    // new size is published as the device's screen size.
    void resize(int w, int h) {
        width = std::max(1, w);
        height = std::max(1, h);
        platform::Device::facts().screenSize = platform::Vector2{static_cast<float>(width), static_cast<float>(height)};
        if (texture) sdl().SDL_DestroyTexture(texture);
        if (surface) drawing().cairo_surface_destroy(surface);
        texture = sdl().SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        surface = drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    // Screen positions have their origin at the lower-left corner.
    platform::Vector2 screen(float x, float y) const { return {x, static_cast<float>(height) - y}; }

    // Gives a new finger the smallest number not in use. With fingers 0 and 1 down, lifting 0
    // frees that number and the next finger gets 0 again, while the other stays 1.
    int finger(SDL_FingerID id, bool release) {
        auto it = fingers.find(id);
        if (it == fingers.end()) {
            int next = 0;
            for (bool taken = true; taken; ++next) {
                taken = false;
                for (auto& [k, v] : fingers) taken = taken || v == next;
                if (!taken) break;
            }
            it = fingers.emplace(id, next).first;
        }
        // The number is copied first because erasing the entry invalidates the iterator.
        const int n = it->second;
        if (release) fingers.erase(it);
        return n;
    }
};

GameWindow::GameWindow(const std::string& title, int width, int height) : impl_(std::make_unique<Impl>()) {
    // A variable that is set but empty counts as unset. This check runs before the first sdl()
    // call, so a run without a desktop fails here without loading SDL.
    auto set = [](const char* name) { const char* v = std::getenv(name); return v != nullptr && *v != '\0'; };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        throw std::runtime_error("cannot open a window: no desktop display; set DISPLAY or WAYLAND_DISPLAY");
    if (sdl().SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot open a window: ") + sdl().SDL_GetError());
    // SDL falls back to drivers that show nothing (or take over the console) when there is no
    // desktop; a window nobody sees would run a game nobody can stop.
    const std::string driver = sdl().SDL_GetCurrentVideoDriver() ? sdl().SDL_GetCurrentVideoDriver() : "";
    if (driver != "x11" && driver != "wayland") {
        // The destructor does not run when a constructor throws, so each failure from here on has
        // to undo the steps already taken.
        sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot open a window: no desktop display (SDL video driver \"" + driver +
                                 "\"); set DISPLAY or WAYLAND_DISPLAY");
    }
    impl_->window = sdl().SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (impl_->window) impl_->renderer = sdl().SDL_CreateRenderer(impl_->window, -1, 0);
    // Second try with SDL's software renderer, for machines where the first choice cannot be
    // created.
    if (impl_->window && !impl_->renderer) impl_->renderer = sdl().SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl_->window || !impl_->renderer) {
        // The message is copied before the cleanup, whose SDL calls may replace it.
        const std::string error = sdl().SDL_GetError();
        if (impl_->window) sdl().SDL_DestroyWindow(impl_->window);
        sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot open a window: " + error);
    }
    int w = width, h = height;
    // The window manager may have given the window another size than the one asked for; the
    // buffers must match the real one.
    sdl().SDL_GetWindowSize(impl_->window, &w, &h);
    impl_->resize(w, h);
    // Text input events carry composed text in any script (input methods included).
    sdl().SDL_StartTextInput();
    x11::WatchWindow(impl_->window);
}

// Releases in reverse order of dependence: the texture belongs to the renderer, the renderer to
// the window, and the video subsystem has to outlast them all.
GameWindow::~GameWindow() {
    sdl().SDL_StopTextInput();
    if (impl_->texture) sdl().SDL_DestroyTexture(impl_->texture);
    if (impl_->surface) drawing().cairo_surface_destroy(impl_->surface);
    sdl().SDL_DestroyRenderer(impl_->renderer);
    sdl().SDL_DestroyWindow(impl_->window);
    x11::Unwatch();
    sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int GameWindow::width() const { return impl_->width; }
int GameWindow::height() const { return impl_->height; }

bool GameWindow::focused() const { return impl_->focused; }

// Empties the event queue without waiting. closed is never reset, so once this has returned false
// it keeps doing so; events queued behind the closing one are still delivered.
bool GameWindow::PumpEvents() {
    using platform::Input;
    Impl& w = *impl_;
    SDL_Event e;
    while (sdl().SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: w.closed = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) w.closed = true;
                // data1 and data2 are the new width and height. Events later in the same queue are
                // already converted with the new height.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) w.resize(e.window.data1, e.window.data2);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) w.focused = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) w.focused = false;
                break;
            // Touches arrive as touches; SDL's mouse events made from them are dropped so that a
            // tap is not delivered twice.
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID) Input::PushMouseMove(w.screen(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                // SDL numbers the middle button 2 and the right one 3, while Input is given 0 for
                // left, 1 for right and 2 for middle. Other buttons are dropped.
                const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                                   : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
                if (button < 0) break;
                const auto at = w.screen(e.button.x, e.button.y);
                if (e.type == SDL_MOUSEBUTTONDOWN) Input::PushMouseDown(at, button);
                else Input::PushMouseUp(at, button);
                break;
            }
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                int x = 0, y = 0;
                // The scroll is reported at the pointer's position, which is asked for separately;
                // only the amounts are taken from the event.
                sdl().SDL_GetMouseState(&x, &y);
                Input::PushScroll(w.screen(x, y), {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const auto phase = e.type == SDL_FINGERDOWN ? platform::TouchPhase::Began
                                   : e.type == SDL_FINGERUP ? platform::TouchPhase::Ended : platform::TouchPhase::Moved;
                // The finger that lifts still reports its number with the Ended phase; the number
                // is free again afterwards.
                const int id = w.finger(e.tfinger.fingerId, e.type == SDL_FINGERUP);
                // SDL gives touch positions as fractions of the window. In a window of 800 by 600,
                // (0.5, 0.25) becomes (400, 150) from the top and, with the origin at the bottom,
                // (400, 450).
                Input::PushTouch(id, phase, w.screen(e.tfinger.x * w.width, e.tfinger.y * w.height));
                break;
            }
            case SDL_TEXTINPUT: Input::PushText(e.text.text); break;
            // Only editing keys are taken from here; typed characters arrive as text input. SDL
            // repeats this event while a key is held, so a held backspace keeps deleting.
            case SDL_KEYDOWN:
                switch (e.key.keysym.sym) {
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER: Input::PushKey(platform::InputKey::Submit); break;
                    case SDLK_BACKSPACE: Input::PushKey(platform::InputKey::Backspace); break;
                    case SDLK_ESCAPE: Input::PushKey(platform::InputKey::Cancel); break;
                    default: break;
                }
                break;
            default: break;
        }
    }
    // A window destroyed by another client sends no close event; the errors it causes tell.
    if (x11::WindowGone()) w.closed = true;
    return !w.closed;
}

// Draws at the size last set by resize, then uploads and shows the frame. Cairo's ARGB32 and SDL's
// ARGB8888 both store a pixel as a native 32-bit word, so the bytes are copied without conversion.
void GameWindow::Present(FrameRenderer& renderer) {
    Impl& w = *impl_;
    cairo_t* cr = drawing().cairo_create(w.surface);
    renderer.Draw(cr, w.width, w.height);
    drawing().cairo_destroy(cr);
    // Cairo may still hold back drawing; the flush makes the pixels complete before they are read
    // directly.
    drawing().cairo_surface_flush(w.surface);
    sdl().SDL_UpdateTexture(w.texture, nullptr, drawing().cairo_image_surface_get_data(w.surface), drawing().cairo_image_surface_get_stride(w.surface));
    // Without rectangles the whole texture covers the whole window.
    sdl().SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
    sdl().SDL_RenderPresent(w.renderer);
}

}  // namespace render
