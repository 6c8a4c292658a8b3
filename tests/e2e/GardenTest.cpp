// The cat garden (fixtures/garden), a second game written from `tavimoor new` and the docs alone:
// cats spawned from a template (the first of each kind) and copied from a live cat (the others)
// turn and walk round a pond, a kept gardener fades to the cat house
// and back, the visits are saved with pb. Packed and played headless as an author would play it.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Harness.h"
#include "platform/io/Texture2D.h"

namespace tavimoor::e2e {
namespace {

namespace fs = std::filesystem;

int count(const Result& r, const std::string& line) {
    int n = 0;
    for (const std::string& l : r.lines) n += l == line;
    return n;
}

std::shared_ptr<platform::Texture2D> picture(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return platform::Texture2D::FromPng(bytes.str());
}

bool near(const platform::Color& c, float r, float g, float b) {
    return std::abs(c.r - r) < 0.01f && std::abs(c.g - g) < 0.01f && std::abs(c.b - b) < 0.01f;
}

// The share of pixels of the box [x0, x1) x [y0, y1) (from the bottom-left; the whole picture by
// default) that are not the background colour.
double drawnShare(const platform::Texture2D& t, float r, float g, float b, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = t.width();
    if (y1 < 0) y1 = t.height();
    int drawn = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) drawn += !near(t.GetPixel(x, y), r, g, b);
    return static_cast<double>(drawn) / ((x1 - x0) * (y1 - y0));
}

Result play(const Project& p, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> options = {"--screen", "360,640", "--dt", "0.02", "--frames", "600", "--fail-on-error",
                                        "--language", "english"};
    options.insert(options.end(), extra.begin(), extra.end());
    return p.Run(options);
}

TEST(GardenTest, TheCatsTurnAndWalkAndTheGardenerTakesThemToTheHouseAndBack) {
    Project p("garden");
    p.CopyFixture("garden");
    const fs::path shot = p.root / "cats.png";
    const Result r = play(p, {"--screenshot", "60:" + shot.string()});
    ASSERT_EQ(r.status, 0) << r.Text();
    EXPECT_FALSE(r.HasPrefix("Exception:")) << r.Text();
    EXPECT_FALSE(r.HasPrefix("Error:")) << r.Text();
    EXPECT_FALSE(r.HasPrefix("Warning:")) << r.Text();
    EXPECT_TRUE(r.Has("Log: The cat garden (visit 1)")) << r.Text();
    EXPECT_EQ(count(r, "Log: Garden: spawned 36 cats of 6 kinds"), 2) << r.Text();
    for (const char* line : {"Log: Garden: in the house: true", "Log: Garden: back in the garden: true",
                             "Log: Garden: back, the first garden's cats gone: true",
                             "Log: Garden: the gardener is still here: true", "Log: Garden: saved 14 bytes, visit 1"})
        EXPECT_TRUE(r.Has(line)) << line << "\n" << r.Text();

    // Mochi turns 300 degrees a second for more than a second in each garden: past a whole turn,
    // which its Euler angle reads back within 0 to 360; it walks its ring of radius 1.65.
    int reports = 0;
    for (const std::string& line : r.lines) {
        double turned = 0, z = 0, distance = 0;
        if (std::sscanf(line.c_str(), "Log: Garden: Mochi1 turned %lf degrees, eulerAngles.z %lf, %lf from the pond",
                        &turned, &z, &distance) != 3)
            continue;
        ++reports;
        EXPECT_GT(turned, 360) << line;
        EXPECT_NEAR(z, std::fmod(turned, 360), 0.11) << line;
        EXPECT_NEAR(distance, 1.65, 0.051) << line;
    }
    EXPECT_EQ(reports, 2) << r.Text();

    // The pictures: cats and the pond on the garden's green (twice), the list on the house's brown.
    for (const fs::path& garden : {shot, p.data / "shots" / "garden.png", p.data / "shots" / "back.png"}) {
        SCOPED_TRACE(garden.string());
        const auto t = picture(garden);
        ASSERT_EQ(t->width(), 360);
        ASSERT_EQ(t->height(), 640);
        EXPECT_TRUE(near(t->GetPixel(2, 2), 0.37f, 0.68f, 0.31f)) << "the garden's green, with no curtain over it";
        EXPECT_GT(drawnShare(*t, 0.37f, 0.68f, 0.31f), 0.10) << "the pond (4 %) and 36 cats (9 %)";
    }
    const auto house = picture(p.data / "shots" / "house.png");
    EXPECT_TRUE(near(house->GetPixel(2, 2), 0.55f, 0.38f, 0.25f)) << "the house's brown";
    EXPECT_TRUE(near(house->GetPixel(180, 150), 1, 1, 1)) << "the list of the window";
    EXPECT_GT(drawnShare(*house, 1, 1, 1, 45, 220, 300, 480), 0.03) << "the rows' text inside the list";

    // The save is read back by the next run.
    const Result again = play(p);
    ASSERT_EQ(again.status, 0) << again.Text();
    EXPECT_TRUE(again.Has("Log: The cat garden (visit 2)")) << again.Text();
    EXPECT_TRUE(again.Has("Log: Garden: saved 14 bytes, visit 2")) << again.Text();
}

}  // namespace
}  // namespace tavimoor::e2e
