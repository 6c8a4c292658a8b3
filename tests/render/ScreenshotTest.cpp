// Screenshots through the executable: --screenshot on a --dt run is the same picture every time
// (and the golden one), scripts capture into the data directory and nowhere else, and bad
// --screenshot words are usage errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "RenderTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The status stays -1 for a run that did not exit normally, which no check for 0 or for a given
// exit code can mistake for success.
struct Result {
    int status = -1;
    std::string err;
};

// Binary mode keeps the bytes as they are, since PNG files are compared through this as well as
// logs. A file that cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the executable through the shell and waits for it. dir must exist already, because the
// shell opens stderr.txt there before the program starts, and each call overwrites the log of the
// one before. args is split by the shell, so paths in it must hold no spaces.
Result run(const std::string& args, const fs::path& dir) {
    const fs::path err = dir / "stderr.txt";
    const int raw = std::system((std::string(TAVIMOOR_EXE) + " " + args + " 2>" + err.string()).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(err)};
}

// The sample with the shop window's scene and atlas, packed; `edit` changes LuaMain first.
fs::path packShop(const std::string& name, const std::string& extraInit = "") {
    const fs::path dir = fs::path(TAVIMOOR_TMP) / name;
    // Pictures and data of an earlier test run would otherwise satisfy the checks that a file
    // exists.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(TAVIMOOR_SAMPLE, dir / "src", fs::copy_options::recursive);
    // Copied over the sample, so a fixture file replaces the sample's file at the same path and
    // the rest of the sample stays.
    fs::copy(TAVIMOOR_FIXTURES "/shop", dir / "src", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (!extraInit.empty()) {
        const fs::path main = dir / "src/Assets/LuaScript/LuaMain.lua.txt";
        std::string lua = slurp(main);
        const std::string anchor = "LuaManager:AfterInitAllCode()\n";
        // The extra Lua goes on the line after the anchor, so it runs right after AfterInitAllCode
        // returns. The anchor must occur in LuaMain word for word, line end included, since the
        // position is counted from it.
        lua.insert(lua.find(anchor) + anchor.size(), extraInit);
        // The stream is a temporary, closed at the end of this statement, so the whole script is
        // on disk before pack reads it.
        std::ofstream(main, std::ios::binary) << lua;
    }
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return a path.
    EXPECT_EQ(run("pack " + (dir / "src").string() + " " + (dir / "content").string(), dir).status, 0);
    return dir;
}

// The fixed step of 0.02 makes a frame number stand for the same game time in every run: frame 50
// is one second in. Runs with the same dir share its data directory.
std::string runArgs(const fs::path& dir) {
    return "run --content " + (dir / "content").string() + " --data " + (dir / "data").string() + " --dt 0.02 --screen 360,640";
}

TEST(ScreenshotTest, AScreenshotOfADtRunIsTheSameEveryTimeAndMatchesItsGolden) {
    const fs::path dir = packShop("shot");
    // a.png and c.png are both frame 5, from runs of different length, so a later frame or a
    // second screenshot must not change the bytes. b.png is one frame later and is checked for
    // existence alone.
    const Result r = run(runArgs(dir) + " --frames 6 --screenshot 5:" + (dir / "a.png").string() + " --screenshot 6:" +
                             (dir / "b.png").string(),
                         dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const Result again = run(runArgs(dir) + " --frames 5 --screenshot 5:" + (dir / "c.png").string(), dir);
    ASSERT_EQ(again.status, 0) << again.err;
    ASSERT_TRUE(fs::exists(dir / "a.png") && fs::exists(dir / "b.png"));
    EXPECT_EQ(slurp(dir / "a.png"), slurp(dir / "c.png"));
    cairo_surface_t* s = cairo_image_surface_create_from_png((dir / "a.png").c_str());
    // A channel may be off by up to 40 of 255 before its pixel counts as different.
    const auto d = render::testing::CompareWithGolden(s, "shop", 40);
    cairo_surface_destroy(s);
    // The width is 0 when the golden is missing, and pixelsOver stays 0 when the sizes differ, so
    // the widths are checked before the count means anything.
    ASSERT_EQ(d.width, 360);
    ASSERT_EQ(d.goldenWidth, 360);
    // Half a percent of the picture: 230400 / 200 = 1152 pixels.
    EXPECT_LE(d.pixelsOver, 360 * 640 / 200) << "worst channel difference " << d.worst;
}

// The sample park's main window over the park, as a player first sees it: the purse, the food,
// the list of cats and the three buttons, with the cats on their paths (frame 90 of a --dt run, the
// curtain up and the list filled).
TEST(ScreenshotTest, TheSampleParksMainWindowMatchesItsGolden) {
    const fs::path dir = fs::path(TAVIMOOR_TMP) / "park";
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(run("pack " + std::string(TAVIMOOR_SAMPLE) + " " + (dir / "content").string(), dir).status, 0);
    // The executable inherits this process's environment, so a value set in the developer's shell
    // would reach the run.
    unsetenv("PARK_AUTOPLAY");
    // 90 frames of 0.0166667 seconds come to 1.5 seconds of game time. The picture is taken on the
    // last of them.
    const Result r = run("run --content " + (dir / "content").string() + " --data " + (dir / "data").string() +
                             " --dt 0.0166667 --screen 540,960 --language english --frames 90 --screenshot 90:" +
                             (dir / "park.png").string(),
                         dir);
    ASSERT_EQ(r.status, 0) << r.err;
    cairo_surface_t* s = cairo_image_surface_create_from_png((dir / "park.png").c_str());
    const auto d = render::testing::CompareWithGolden(s, "park-main", 40);
    cairo_surface_destroy(s);
    ASSERT_EQ(d.width, 540);
    ASSERT_EQ(d.goldenWidth, 540);
    EXPECT_LE(d.pixelsOver, 540 * 960 / 200) << "worst channel difference " << d.worst;
}

TEST(ScreenshotTest, ScriptsCaptureIntoTheDataDirectoryOnly) {
    // The four bad names climb out of the data directory, are absolute, lack the .png ending, or
    // have an empty folder name. pcall turns the error each one raises into a logged false, so the
    // loop goes on to the next.
    const fs::path dir = packShop("capture",
                                  "    Host.Logger.Log(\"captured to \" .. Host.Screen.Capture(\"shots/park.png\"))\n"
                                  "    for _, bad in ipairs({\"../out.png\", \"/tmp/out.png\", \"shots/park.txt\", \"a//b.png\"}) do\n"
                                  "        local ok = pcall(Host.Screen.Capture, bad)\n"
                                  "        Host.Logger.Log(\"capture \" .. bad .. \": \" .. tostring(ok))\n"
                                  "    end\n");
    const Result r = run(runArgs(dir) + " --frames 8", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("captured to " + (dir / "data" / "shots" / "park.png").string()), std::string::npos) << r.err;
    for (const char* bad : {"../out.png", "/tmp/out.png", "shots/park.txt", "a//b.png"})
        EXPECT_NE(r.err.find(std::string("capture ") + bad + ": false"), std::string::npos) << bad;
    ASSERT_TRUE(fs::exists(dir / "data/shots/park.png"));
    // This is where "../out.png" would land if it were resolved against the data directory.
    EXPECT_FALSE(fs::exists(dir / "out.png"));
    // The capture shows the window (the panel's light middle), not an empty frame.
    cairo_surface_t* s = cairo_image_surface_create_from_png((dir / "data/shots/park.png").c_str());
    // cairo gives width 0 for a picture it could not read, so this also guards the pixel access
    // below.
    ASSERT_EQ(cairo_image_surface_get_width(s), 360);
    // The stride is in bytes, so the row is found before the cast to 32-bit pixels. Column 180 is
    // the middle of the 360.
    const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + 272 * cairo_image_surface_get_stride(s));
    const uint32_t p = px[180];
    // ARGB32 keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, whatever the byte
    // order of the machine.
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xff), 0xff, 2) << std::hex << p;
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xff), 0xf2, 2) << std::hex << p;
    EXPECT_NEAR(static_cast<int>(p & 0xff), 0xd9, 2) << std::hex << p;
    cairo_surface_destroy(s);
}

// The folder passes the check when the capture is asked for, and is a link out of the data
// directory by the time the picture is written: nothing is written through it.
TEST(ScreenshotTest, AFolderSwappedForALinkAfterTheCheckLeadsNowhere) {
    // Beside the packed game and not inside it, because packShop deletes its own directory first.
    const fs::path outside = fs::path(TAVIMOOR_TMP) / "capture_outside";
    fs::remove_all(outside);
    fs::create_directories(outside);
    // Spelled out before packShop runs, since the script needs the path; it must stay the same as
    // the data directory runArgs names.
    const fs::path data = fs::path(TAVIMOOR_TMP) / "capture_swap" / "data";
    const fs::path dir = packShop("capture_swap", "    Host.Screen.Capture(\"shots/park.png\")\n"
                                                  "    os.execute(\"ln -s " + outside.string() + " " + (data / "shots").string() + "\")\n");
    const Result r = run(runArgs(dir) + " --frames 8", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Shows that the swap took place: had shots already been a folder, ln would have put the link
    // inside it and the test would prove nothing.
    ASSERT_TRUE(fs::is_symlink(data / "shots")) << r.err;
    EXPECT_TRUE(fs::is_empty(outside)) << "the picture went out of the data directory";
    // The failed write is reported in the log while the run still ends with status 0.
    EXPECT_NE(r.err.find("Error: screenshot " + (data / "shots/park.png").string() + ": "), std::string::npos) << r.err;
}

// The share of a picture's pixels darker than a tenth of full brightness in every channel.
double darkShare(const fs::path& png) {
    // The limit is 26 because a tenth of 255 is 25.5, so channel values 0 to 25 count as dark. A
    // picture that cannot be read has no pixels and gives 0.
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    long dark = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * stride);
        for (int x = 0; x < w; ++x)
            if (((row[x] >> 16) & 0xff) < 26 && ((row[x] >> 8) & 0xff) < 26 && (row[x] & 0xff) < 26) ++dark;
    }
    cairo_surface_destroy(s);
    return w * h > 0 ? static_cast<double>(dark) / (w * h) : 0;
}

// A game as `tavimoor new` writes it shows its welcome window, and fades through the host's own
// scene transition with nothing authored: the black curtain covers the whole screen, then lifts.
TEST(ScreenshotTest, ANewGameShowsItsWindowAndFadesThroughTheBuiltInCurtain) {
    const fs::path dir = fs::path(TAVIMOOR_TMP) / "new_game";
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(run("new " + (dir / "src").string(), dir).status, 0);
    // Appended, so the generated script stays whole; the new Update calls the one it replaces
    // first. The transition starts on frame 10, and 0.2 seconds are ten frames of 0.02, so the
    // curtain is closed by about frame 20. Frame 50 logs whether the input dispatcher is active
    // again afterwards.
    std::ofstream(dir / "src/Assets/LuaScript/LuaMain.lua.txt", std::ios::app) << R"(
local update = LuaMain.Update
function LuaMain.Update()
    update()
    if Host.Time.frameCount == 50 then
        Host.Logger.Log("touch " .. tostring(Host.UIManager.Instance.InputDispatcher.activeSelf))
    end
    if Host.Time.frameCount ~= 10 then return end
    Host.SceneTransition.Instance:Transition("Empty", Host.FadeTransition(0.2, 0.2, true), nil,
        function(trans)
            Host.Logger.Log("loaded on frame " .. Host.Time.frameCount)
            trans.dataReadyFlag = true
        end,
        function() Host.Logger.Log("curtain up") end, false)
end
)";
    ASSERT_EQ(run("pack " + (dir / "src").string() + " " + (dir / "content").string(), dir).status, 0);
    std::string shots;
    // One frame before the transition, one under the closed curtain and one well after it has
    // lifted.
    for (const char* frame : {"9", "22", "60"}) shots += std::string(" --screenshot ") + frame + ":" + (dir / frame).string() + ".png";
    const Result r = run(runArgs(dir) + " --language english --fail-on-error --frames 60" + shots, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The load's frame number is left open; the other two lines end in a line break so that they
    // match to their end.
    for (const char* line : {"Log: loaded on frame ", "Log: curtain up\n", "Log: touch true\n"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
    EXPECT_LT(darkShare(dir / "9.png"), 0.1) << "the welcome window";
    // An exact comparison works here: when all pixels are dark, the count divided by itself is
    // exactly 1.
    EXPECT_EQ(darkShare(dir / "22.png"), 1.0) << "the curtain is closed over everything";
    EXPECT_LT(darkShare(dir / "60.png"), 0.1) << "the curtain is up";
    // Equal bytes mean that the fade left no trace on the window.
    EXPECT_EQ(slurp(dir / "9.png"), slurp(dir / "60.png"));
}

// Without --dt the pictures are written beside the frame loop; each is on disk, whole, when the run
// has ended, and --draw draws the frames between them without saving anything.
TEST(ScreenshotTest, PicturesOfARealTimeRunAreAllWrittenByItsEnd) {
    const fs::path dir = packShop("realtime");
    std::string shots;
    // A picture of each of the six frames, so that writes can still be under way when the next
    // frame is drawn and when the loop ends.
    for (int frame = 1; frame <= 6; ++frame) shots += " --screenshot " + std::to_string(frame) + ":" + (dir / std::to_string(frame)).string() + ".png";
    const Result r = run("run --content " + (dir / "content").string() + " --data " + (dir / "data").string() +
                             " --screen 360,640 --fail-on-error --draw --frames 6" + shots,
                         dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int frame = 1; frame <= 6; ++frame) {
        const fs::path png = dir / (std::to_string(frame) + ".png");
        cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
        EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << png;
        EXPECT_EQ(cairo_image_surface_get_width(s), 360) << png;
        cairo_surface_destroy(s);
        // A leftover .part file would mean a picture that was not finished under its final name.
        EXPECT_FALSE(fs::exists(png.string() + ".part")) << png;
    }
    // The top folder is counted without its subfolders and data with them, so images in src and
    // content do not add to the six.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.path().extension() == ".png";
    for (const auto& e : fs::recursive_directory_iterator(dir / "data")) files += e.path().extension() == ".png";
    EXPECT_EQ(files, 6u) << "--draw saves nothing";
}

TEST(ScreenshotTest, BadScreenshotWordsAreUsageErrors) {
    const fs::path dir = fs::path(TAVIMOOR_TMP) / "usage";
    fs::create_directories(dir);
    // In turn: a frame before the first, a name that is not .png, no frame number, and a frame
    // after the run's last.
    for (const char* words : {"--screenshot 0:a.png", "--screenshot 3:a.jpg", "--screenshot a.png", "--frames 2 --screenshot 3:a.png"}) {
        const Result r = run(std::string("run --content ") + dir.string() + " " + words, dir);
        EXPECT_NE(r.status, 0) << words;
        // The content directory holds no game, so a failing status could come from that; the
        // message has to name the option.
        EXPECT_NE(r.err.find("--screenshot"), std::string::npos) << words << ": " << r.err;
    }
}

TEST(ScreenshotTest, AWindowWithoutADisplayIsAStartUpError) {
    const fs::path dir = packShop("nodisplay");
    const fs::path err = dir / "stderr.txt";
    // Built by hand because run puts the executable first on the line, and here env must start it.
    // The two variables are removed for that one process, not for the tests that follow.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(TAVIMOOR_EXE) + " " + runArgs(dir) +
                                " --window --frames 3 2>" + err.string();
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_NE(slurp(err).find("tavimoor: cannot open a window: no desktop display"), std::string::npos) << slurp(err);
}

}  // namespace
