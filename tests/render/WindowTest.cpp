// The window under a real X server (Xvfb): real mouse clicks and typing (xdotool) reach a button's
// click handler and an input field, the screen follows a resize, and closing the window (as a window manager does, with
// WM_DELETE_WINDOW) ends the run, in-process and for the tavimoor executable.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "../platform/widgets/UiTestSupport.h"
#include "XClose.h"
#include "app/Cli.h"
#include "app/Play.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Screen.h"
#include "platform/widgets/Selectable.h"
#include "platform/world/Application.h"
#include "render/FrameRenderer.h"
#include "render/Window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An X server of its own for the test binary, on a display number nobody else uses.
class XServer {
public:
    XServer() {
        for (int n = 90 + getpid() % 50; n < 250 && pid_ == 0; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            display_ = ":" + std::to_string(n);
            pid_ = fork();
            if (pid_ == 0) {
                execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", nullptr);
                _exit(127);
            }
            for (int i = 0; i < 100 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!fs::exists(socket)) stop();
        }
        if (pid_ > 0) setenv("DISPLAY", display_.c_str(), 1);
    }
    ~XServer() { stop(); }
    bool running() const { return pid_ > 0; }
    const std::string& display() const { return display_; }

private:
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }
    pid_t pid_ = 0;
    std::string display_;
};

pid_t spawn(const std::string& command) {
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        _exit(127);
    }
    return pid;
}

TEST(WindowTest, RealClicksAndTypingReachTheWidgetsAndClosingEndsTheRun) {
    XServer x;
    if (!x.running()) GTEST_SKIP() << "Xvfb could not start";
    platform::testing::UiWorld ui({200, 150});
    auto canvas = ui.Canvas();
    // In the upper half, so that a window y axis taken the wrong way up misses it.
    auto button = platform::testing::Box(*canvas, "Button", {0, 40}, {120, 40});
    button->AddComponent<platform::Image>()->color = {0.9f, 0.6f, 0.2f, 1};
    int clicks = 0;
    button->AddComponent<platform::Button>()->onClick.AddListener([&] { ++clicks; });
    // Below it, a field that takes typed text from the window's text input events.
    auto fieldObject = platform::testing::Box(*canvas, "Field", {0, -40}, {160, 30});
    fieldObject->AddComponent<platform::Image>();
    auto* field = fieldObject->AddComponent<platform::InputField>();

    tavimoor::app::RunOptions options;
    options.window = true;
    std::thread closer;
    pid_t clicker = 0;
    bool closed = false;
    // The loop runs on this thread as in a run; the clicker and the closer act from outside, as a
    // person would, and the run must end on its own once the window is closed.
    // The window is there once the loop has run; xdotool waits for it (--sync) and clicks the button.
    clicker = spawn("xdotool search --sync --name '^tavimoor$' mousemove --window %1 100 35 sleep 0.2 click 1 "
                    "mousemove --window %1 100 115 sleep 0.2 click 1 sleep 0.2 type --delay 50 'Cat 猫' && "
                    "xdotool search --name '^tavimoor$' windowsize %1 300 200");
    ASSERT_GT(clicker, 0);
    const auto start = Clock::now();
    closer = std::thread([&] {
        while (Clock::now() - start < std::chrono::seconds(20)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            int status = 0;
            if (waitpid(clicker, &status, WNOHANG) != clicker) continue;
            // Give the loop a moment to deliver the click before the window goes.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            closed = render::testing::CloseWindowNamed("tavimoor");
            return;
        }
    });
    tavimoor::app::PlayFrames(ui.world, options);
    closer.join();
    EXPECT_TRUE(closed) << "the closer found no window";
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(field->text(), "Cat 猫");
    // The screen follows the window's size.
    EXPECT_EQ(platform::Screen::width(), 300);
    EXPECT_EQ(platform::Screen::height(), 200);
    EXPECT_TRUE(platform::Application::isQuitting());
}

// Both ways a window is closed from outside end the run as the scripts' own quit would: the close
// request a window manager sends, and the window destroyed outright by another client (the errors
// of drawing into a window that is gone are no reason to die).
TEST(WindowTest, TheExecutableEndsWithStatusZeroWhenItsWindowCloses) {
    XServer x;
    if (!x.running()) GTEST_SKIP() << "Xvfb could not start";
    const fs::path tmp = fs::path(TAVIMOOR_TMP) / "window";
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    // The sample with the shop window, told never to close the park itself: only the window's
    // close can end this run.
    fs::copy(TAVIMOOR_SAMPLE, tmp / "src", fs::copy_options::recursive);
    fs::copy(TAVIMOOR_FIXTURES "/shop", tmp / "src", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path main = tmp / "src/Assets/LuaScript/LuaMain.lua.txt";
    std::string lua;
    {
        std::ifstream in(main);
        lua.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string closing = "local closingTime = 2.0";
    ASSERT_NE(lua.find(closing), std::string::npos);
    lua.replace(lua.find(closing), closing.size(), "local closingTime = math.huge");
    lua += "\nfunction LuaMain.OnShutdown() Host.Logger.Log(\"park shut down\") end\n";
    std::ofstream(main) << lua;
    ASSERT_EQ(std::system((std::string(TAVIMOOR_EXE) + " pack " + (tmp / "src").string() + " " + (tmp / "content").string() + " >/dev/null 2>&1").c_str()), 0);

    const struct {
        const char* name;
        std::function<bool()> close;  // false while there is no window to close
    } cases[] = {
        {"the close request", [] { return render::testing::CloseWindowNamed("tavimoor"); }},
        {"the window destroyed", [] { return std::system("xdotool search --name '^tavimoor$' windowclose >/dev/null 2>&1") == 0; }},
    };
    for (const auto& c : cases) {
        const fs::path data = tmp / ("data-" + std::to_string(&c - cases));
        const fs::path stderrFile = data.string() + "-stderr.txt";
        const pid_t run = spawn(std::string(TAVIMOOR_EXE) + " run --window --content " + (tmp / "content").string() +
                                " --data " + data.string() + " --screen 320,480 2>" + stderrFile.string());
        // Still running after a while (the scripts never quit), then closed: the close is what ends it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        int early = 0;
        EXPECT_EQ(waitpid(run, &early, WNOHANG), 0) << c.name << ": the run ended before its window was closed";
        bool closed = false;
        for (int i = 0; i < 100 && !closed; ++i) {
            closed = c.close();
            if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        int status = -1;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(run, &status, WNOHANG) == run) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (i == 99) {
                kill(run, SIGKILL);
                waitpid(run, &status, 0);
            }
        }
        std::ifstream err(stderrFile);
        const std::string log((std::istreambuf_iterator<char>(err)), {});
        EXPECT_TRUE(closed) << c.name;
        ASSERT_TRUE(WIFEXITED(status)) << c.name << "\n" << log;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.name << "\n" << log;
        // The scripts got their shutdown call on the way out.
        EXPECT_NE(log.find("Log: park shut down"), std::string::npos) << c.name << "\n" << log;
    }
}

}  // namespace
