// The sample park as `make run` plays it: packed from samples/park, its headless session played
// twice on one data directory. The first run starts a new park and plays the whole session; the
// second restores what the first saved, pays the offline income for the time the test pretends
// passed, and ignores a save that a crash left unfinished. The saved file is read with the C++
// records, so it is a real pb_game.Account that any build can read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "Harness.h"
#include "proto/pb_game.pb.h"

namespace tavimoor::e2e {
namespace {

namespace fs = std::filesystem;

// What the sample's tables say: every cat's coins per second (1/6 + 1/10 + 1/5 + 1/8 + 1/4 + 1/3)
// and the share of it the cats earn while the game is closed.
constexpr double kIncomePerSecond = 141.0 / 120.0;
constexpr double kOfflineParam = 0.5;

Project parkProject(const std::string& name) {
    Project p(name);
    fs::copy(TAVIMOOR_SAMPLE, p.src, fs::copy_options::recursive);
    return p;
}

Result play(const Project& p, const std::string& language, bool autoplay, int frames = 3600, const char* ads = "fill") {
    setenv("TAVIMOOR_SIMULATED_ADS", ads, 1);
    if (autoplay) setenv("PARK_AUTOPLAY", "1", 1);
    else unsetenv("PARK_AUTOPLAY");
    Result r = p.Run({"--dt", "0.0166667", "--screen", "540,960", "--frames", std::to_string(frames), "--language", language,
                      "--fail-on-error"});
    unsetenv("PARK_AUTOPLAY");
    return r;
}

// The text after `prefix` on the last line that starts with it ("" when there is none).
std::string after(const Result& r, const std::string& prefix) {
    std::string found;
    for (const auto& l : r.lines)
        if (l.rfind(prefix, 0) == 0) found = l.substr(prefix.size());
    return found;
}

// "49:56" or "01:02:03" as seconds.
int seconds(const std::string& clock) {
    int parts[3] = {0, 0, 0}, n = 0;
    std::istringstream in(clock);
    for (std::string piece; std::getline(in, piece, ':') && n < 3;) parts[n++] = std::stoi(piece);
    return n == 3 ? parts[0] * 3600 + parts[1] * 60 + parts[2] : parts[0] * 60 + parts[1];
}

fs::path onlySave(const fs::path& data) {
    fs::path found;
    int count = 0;
    for (const auto& e : fs::directory_iterator(data)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("park-save-", 0) == 0) {
            found = e.path();
            ++count;
        }
    }
    EXPECT_EQ(count, 1) << "one committed save, the older ones deleted";
    return found;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ParkTest, TheSessionPlaysTwiceAndTheSecondRunRestoresTheStateAndPaysTheOfflineIncome) {
    const Project p = parkProject("park_session");

    // First run: a new park, the whole session through the input queue.
    const Result first = play(p, "english", true);
    ASSERT_EQ(first.status, 0) << first.Text();
    for (const char* line : {
             "Log: Park: Content version 1",
             "Log: Park: the cats: Mochi, Tofu, Sesame, Miso, Biscuit, Pepper",
             "Log: Park: a new park: 100 coins, 6 cats, 1 fish, 0 bags of kibble, food for 20:00",
             "Log: Park: reminder set for when the food runs out, in 20:00",
             "Log: Park: the curtain opens on the Park scene",
             "Log: Park: autoplay: scrolled the cat list down by 2 rows",
             "Log: Park: Biscuit says meow (Meadow, +15 / min)",
             "Log: Park: the shop opens",
             "Log: Park: watched a video and got 70 coins",
             "Log: Park: bought 3 fish for 30 coins",
             "Log: Park: analytics: af_purchase of item 1",
             "Log: Park: the shop closes",
             "Log: Park: the curtain opens on the CatHouse scene",
         })
        EXPECT_TRUE(first.Has(line)) << line << "\n" << first.Text();
    EXPECT_TRUE(first.HasPrefix("Log: Park: fed the cats one fish: food for ")) << first.Text();
    EXPECT_TRUE(first.HasPrefix("Log: Park: autoplay: the session is over after ")) << first.Text();
    // The purchase came after the video: 100 + 70 - 30, plus what the cats earned meanwhile.
    const std::string saved = after(first, "Log: Park: saved (end of the session): ");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(saved, m, std::regex(R"((\d+) coins, 6 cats, 3 fish, 0 bags of kibble, food for ([\d:]+))"))) << saved;
    const int coins = std::stoi(m[1]);
    const int food = seconds(m[2]);
    EXPECT_GE(coins, 140);
    EXPECT_LT(coins, 150);
    EXPECT_GT(food, 49 * 60);  // 20 minutes, one fish (30), minus the seconds of the session
    for (const char* shot : {"park", "shop", "house"})
        EXPECT_TRUE(fs::exists(p.data / "shots" / (std::string(shot) + ".png"))) << shot;
    EXPECT_NE(slurp(p.data / "analytics.jsonl").find("af_purchase"), std::string::npos);

    // The save is an Account: read it, and pretend an hour went by since it was written.
    const fs::path file = onlySave(p.data);
    pb_game::Account account;
    ASSERT_TRUE(account.ParseFromString(slurp(file)));
    EXPECT_EQ(account.currencymap().at("Silver"), coins);
    EXPECT_EQ(account.catmap_size(), 6);
    EXPECT_EQ(account.fooditem().foodduration(), food);
    EXPECT_LE(std::abs(account.offlinetime() - static_cast<int64_t>(std::time(nullptr))), 120);
    account.set_offlinetime(account.offlinetime() - 3600);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << account.SerializeAsString();
    // A save that a crash cut short: the next generation's file, half written, never committed.
    const int generation = std::stoi(file.filename().string().substr(10));
    const std::string unfinished = "park-save-" + std::to_string(generation + 1) + ".pb";
    std::ofstream(p.data / unfinished, std::ios::binary) << account.SerializeAsString().substr(0, 7);

    // Second run: the state as it was saved, the offline income, and the session again.
    const Result second = play(p, "english", true);
    ASSERT_EQ(second.status, 0) << second.Text();
    EXPECT_TRUE(second.Has("Log: Park: removed an unfinished save (" + unfinished + "); the last good one stays")) << second.Text();
    EXPECT_TRUE(second.Has("Log: Park: restored the saved state: " + saved)) << second.Text();
    const std::string offline = after(second, "Log: Park: away for ");
    ASSERT_TRUE(std::regex_match(offline, m, std::regex(R"((\d+) s, the cats were fed for (\d+) s and earned (\d+) coins? offline)"))) << offline;
    EXPECT_GE(std::stoi(m[1]), 3600);
    EXPECT_EQ(std::stoi(m[2]), food) << "fed until the bowl was empty, the food being less than the hour";
    const int income = static_cast<int>(std::floor(food * kOfflineParam * kIncomePerSecond));
    EXPECT_EQ(std::stoi(m[3]), income);
    EXPECT_TRUE(second.HasPrefix("Log: Park: saved (start): " + std::to_string(coins + income) + " coins, 6 cats, 3 fish, 0 bags of kibble, food for 00:00"))
        << second.Text();
    EXPECT_TRUE(second.Has("Log: Park: the food ran out; the cats stop earning until they are fed")) << second.Text();
    EXPECT_TRUE(second.Has("Log: Park: bought 3 fish for 30 coins")) << second.Text();
    EXPECT_TRUE(second.HasPrefix("Log: Park: autoplay: the session is over after ")) << second.Text();
    EXPECT_FALSE(fs::exists(p.data / unfinished));
    onlySave(p.data);
}

// The names the player reads come from the text table in the device language, and without
// PARK_AUTOPLAY the park waits for the player (the run lasts its frames and nothing is bought).
TEST(ParkTest, AFrenchDeviceSeesFrenchNamesAndAWindowlessRunWithoutAutoplayWaits) {
    const Project p = parkProject("park_french");
    const Result r = play(p, "french", false, 120);
    ASSERT_EQ(r.status, 0) << r.Text();
    EXPECT_TRUE(r.Has("Log: Park: language French")) << r.Text();
    EXPECT_TRUE(r.Has("Log: Park: the cats: Mochi, Tofu, Sésame, Miso, Biscotte, Poivre")) << r.Text();
    EXPECT_TRUE(r.Has("Log: Park: the curtain opens on the Park scene")) << r.Text();
    EXPECT_FALSE(r.HasPrefix("Log: Park: autoplay")) << r.Text();
    EXPECT_FALSE(r.HasPrefix("Log: Park: bought")) << r.Text();
}

// The scripts restarted while the first fade runs (as a content upgrade may restart them): the new
// scripts take over the transition from the first scene, the old one's curtain goes with it, and
// the park shows (a black frame would be a curtain left closed).
TEST(ParkTest, ARestartOfTheScriptsDuringTheFirstFadeLeavesAPlayablePark) {
    const Project p = parkProject("park_restart");
    unsetenv("PARK_AUTOPLAY");
    const fs::path shot = p.root / "restart.png";
    const Result r = p.Run({"--dt", "0.0166667", "--screen", "540,960", "--frames", "200", "--language", "english", "--console",
                            "--screenshot", "200:" + shot.string()},
                           "", "Host.GameMain.Instance:ReStart()\n");
    ASSERT_EQ(r.status, 0) << r.Text();
    EXPECT_TRUE(r.HasPrefix("Log: Park: restored the saved state: 100 coins")) << r.Text();
    EXPECT_TRUE(r.Has("Log: Park: the curtain opens on the Park scene")) << r.Text();
    EXPECT_FALSE(r.HasPrefix("Exception:")) << r.Text();
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(fs::file_size(shot), 50000u) << "the picture is a plain (black) frame";
}

// A network without videos (or whose video ends without a reward) does not stop the session: it
// goes on without the coins, and the run still ends by itself with status 0.
TEST(ParkTest, TheSessionEndsWithoutAVideoReward) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"no-fill", "Log: Park: autoplay: no video to watch"},
        {"show-fails", "Log: Park: autoplay: the video brought no reward"},
    };
    for (const auto& [ads, line] : cases) {
        SCOPED_TRACE(ads);
        const Project p = parkProject(std::string("park_ads_") + ads);
        const Result r = play(p, "english", true, 3600, ads);
        ASSERT_EQ(r.status, 0) << r.Text();
        EXPECT_TRUE(r.Has(line)) << r.Text();
        EXPECT_FALSE(r.HasPrefix("Log: Park: watched a video")) << r.Text();
        EXPECT_TRUE(r.Has("Log: Park: bought 3 fish for 30 coins")) << r.Text();
        EXPECT_TRUE(r.HasPrefix("Log: Park: autoplay: the session is over after ")) << r.Text();
    }
}

}  // namespace
}  // namespace tavimoor::e2e
