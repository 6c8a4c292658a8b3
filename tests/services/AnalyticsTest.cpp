// Analytics fan-out, the Facebook pause and init paths, the publisher bridge and the event names,
// against the simulated services and their analytics.jsonl journal.
#include <cctype>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ServicesTestSupport.h"
#include "platform/world/Time.h"
#include "services/analytics/AnalyticsEventNames.h"
#include "services/analytics/AppsFlyerObject.h"
#include "services/analytics/FaceBook.h"
#include "services/analytics/Pallino.h"
#include "services/analytics/SimulatedAnalytics.h"

namespace tavimoor {
namespace {

using test::LogLines;
using test::SimWorld;

// Runs the analytics components against simulated services and checks what reaches them. The
// AppsFlyer and Facebook simulators write to one shared journal, so a tracked event leaves its
// lines in a single file that journalLines reads back in the order of sending. startAll adds the
// three components and runs a frame, which must happen before a test uses tracker or an
// Instance(). Tests that need a missing service or a failing init add the components themselves.
// The last test needs no fixture and compares the table of event names with a naming rule.
constexpr const char* kDevKey = "Ab3dEf6hIj9lMn2pQr5tUv";

// Parses each line as a JSON document of its own. A missing journal gives an empty vector, because
// getline fails at once; a malformed line throws and fails the test.
std::vector<nlohmann::json> journalLines(const std::filesystem::path& data) {
    std::vector<nlohmann::json> out;
    std::ifstream in(data / AnalyticsJournal::kFileName);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

class AnalyticsTest : public ::testing::Test {
protected:
    SimWorld sim{"analytics"};
    LogLines log;
    // Keep this above the two simulators: members are initialised in declaration order, and both
    // are handed this pointer.
    std::shared_ptr<AnalyticsJournal> journal = std::make_shared<AnalyticsJournal>();
    std::shared_ptr<SimulatedAppsFlyer> appsFlyer = std::make_shared<SimulatedAppsFlyer>(journal);
    std::shared_ptr<SimulatedFacebook> facebook = std::make_shared<SimulatedFacebook>(journal);
    std::shared_ptr<SimulatedJavaBridge> java = std::make_shared<SimulatedJavaBridge>();
    // Null until startAll or the test body adds the component.
    AppsFlyerObject* tracker = nullptr;

    // The three components as a run has them, after their first frame.
    void startAll() {
        sim.Add<FaceBook>("FaceBook", facebook);
        sim.Add<Pallino>("Pallino", java);
        tracker = sim.Add<AppsFlyerObject>("AppsFlyerObject", kDevKey, appsFlyer);
        // Adding is not enough: FaceBook::Instance(), for one, is still null until a frame has
        // run.
        sim.Frames(1);
    }
};

TEST_F(AnalyticsTest, StartInitialisesEachServiceOnce) {
    startAll();
    EXPECT_EQ(AppsFlyerObject::Instance(), tracker);
    EXPECT_TRUE(appsFlyer->InitializedWithKey(kDevKey));
    EXPECT_FALSE(appsFlyer->hadAppId());
    EXPECT_TRUE(appsFlyer->started());
    EXPECT_EQ(facebook->initCalls(), 1);
    EXPECT_EQ(facebook->activations(), 1) << "activated once the init completed";
    ASSERT_NE(Pallino::Instance(), nullptr);
    EXPECT_NE(Pallino::Instance()->jc, nullptr);
    EXPECT_NE(Pallino::Instance()->jo, nullptr);
    // Comparing the whole list also proves that the player class was looked up just once.
    EXPECT_EQ(java->lookups(), std::vector<std::string>{Pallino::kPlayerClassName});
    for (auto* name : {"FaceBook", "Pallino", "AppsFlyerObject"})
        EXPECT_TRUE(platform::GameObject::Find(name)->keptAcrossLoads()) << name;
}

TEST_F(AnalyticsTest, TrackEventGoesToBothServicesAsJournalLines) {
    startAll();
    struct Case {
        std::string name;
        EventValues values;
    };
    // The cases cover several values, no values, and text with quotes, a newline and multi-byte
    // UTF-8. The newline must be written escaped, or one event would spread over two journal
    // lines.
    const std::vector<Case> cases = {
        {AnalyticsEventNames::PURCHASE, {{AnalyticsEventNames::REVENUE, "1.99"}, {AnalyticsEventNames::CURRENCY, "USD"}}},
        {"cat_unlocked", {}},
        {"quote", {{"text", "say \"hi\"\n\xE7\x8C\xAB"}}},
    };
    for (const Case& c : cases) tracker->TrackEvent(c.name, c.values);

    auto lines = journalLines(sim.data);
    // Stops here on a wrong count, since the loop below indexes without checks. Three events to
    // two services make six lines.
    ASSERT_EQ(lines.size(), 2 * cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // Starts as an object because a default json is null, which would not equal the {}
        // expected for the event without values.
        nlohmann::json values = nlohmann::json::object();
        for (const auto& [k, v] : cases[i].values) values[k] = v;
        EXPECT_EQ(lines[2 * i], (nlohmann::json{{"service", "appsflyer"}, {"event", cases[i].name}, {"values", values}}));
        EXPECT_EQ(lines[2 * i + 1], (nlohmann::json{{"service", "facebook"},
                                                    {"event", cases[i].name},
                                                    {"valueToSum", nullptr},
                                                    {"values", values}}));
    }
    EXPECT_FALSE(facebook->events().front().valueToSum.has_value());
}

TEST_F(AnalyticsTest, TrackEventFailsAfterWhatItCouldSend) {
    tracker = sim.Add<AppsFlyerObject>("AppsFlyerObject", kDevKey, appsFlyer);
    sim.Frames(1);
    // With no FaceBook component the call throws, but only after AppsFlyer has received the event.
    EXPECT_THROW(tracker->TrackEvent("no_facebook", {}), std::runtime_error);
    EXPECT_EQ(appsFlyer->events().size(), 1u);

    sim.Add<FaceBook>("FaceBook", facebook);
    sim.Frames(1);
    // Now just Pallino is missing: both services get the event before the throw. Facebook holds
    // one event, not two, so the earlier failed one is not sent again.
    EXPECT_THROW(tracker->TrackEvent("no_bridge", {}), std::runtime_error);
    EXPECT_EQ(appsFlyer->events().size(), 2u);
    ASSERT_EQ(facebook->events().size(), 1u);
    EXPECT_EQ(facebook->events()[0].name, "no_bridge");
}

TEST_F(AnalyticsTest, TheDeveloperKeyIsNeverLoggedOrWritten) {
    startAll();
    tracker->TrackEvent("login", {{"af_param_1", "x"}});
    // The fixture's log exists before startAll, so messages from the start-up are searched too.
    for (const std::string& line : log.texts()) EXPECT_EQ(line.find(kDevKey), std::string::npos) << line;
    std::ifstream in(sim.data / AnalyticsJournal::kFileName);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find(kDevKey), std::string::npos);
}

TEST_F(AnalyticsTest, FacebookScreensPauseTheGame) {
    startAll();
    // The argument tells whether the game is shown, so false pauses it and true resumes it.
    facebook->HideGame(false);
    EXPECT_EQ(platform::Time::timeScale(), 0.0f);
    sim.Frames(1);
    // The 1.0 comes from the frame in startAll; the second frame adds nothing at time scale 0.
    EXPECT_EQ(platform::Time::time(), 1.0) << "game time stood still while hidden";
    facebook->HideGame(true);
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
}

TEST_F(AnalyticsTest, FacebookInitPaths) {
    // Must come before Add, which already runs the init: the failure is in the log without a
    // frame.
    facebook->FailInit();
    sim.Add<FaceBook>("FaceBook", facebook);
    EXPECT_EQ(log.count("Failed to Initialize the Facebook SDK"), 1);
    EXPECT_EQ(facebook->activations(), 0);
    EXPECT_EQ(FaceBook::Instance(), nullptr) << "set only when the component first runs";

    auto ready = std::make_shared<SimulatedFacebook>(journal);
    // An SDK that is already initialised skips the init call and goes straight to activation.
    ready->MarkInitialized();
    sim.Add<FaceBook>("FaceBook2", ready);
    EXPECT_EQ(ready->initCalls(), 0);
    EXPECT_EQ(ready->activations(), 1);
}

TEST_F(AnalyticsTest, BridgeOperationsAreCallableWithoutANativeLayer) {
    sim.Add<Pallino>("Pallino", std::make_shared<SimulatedJavaBridge>());
    sim.Frames(1);
    Pallino* p = Pallino::Instance();
    ASSERT_NE(p, nullptr);
    p->CallAndroidlogEvent("e");
    p->StartShowAd("e");
    p->ShowAdEnd("Admob");
    p->TaskEndAll();
    p->StartGame();
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(AnalyticsTest, AnUnwritableJournalWarnsOnceAndKeepsGoing) {
    startAll();
    // Must follow startAll and precede the first event: once the journal exists as a file, this
    // call would fail.
    std::filesystem::create_directories(sim.data / AnalyticsJournal::kFileName);  // a folder in the way
    tracker->TrackEvent("a", {});
    tracker->TrackEvent("b", {});
    int warnings = 0;
    for (const auto& l : log.lines()) warnings += l.type == platform::LogType::Warning;
    // Two events to two services are four failed writes, yet one warning; the events still reach
    // the simulator.
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(appsFlyer->events().size(), 2u);
}

TEST(AnalyticsEventNamesTest, SixtyOneNamesFollowTheServiceSpelling) {
    // Names whose value is not simply "af_" plus the name in lower case. A new name needs an entry
    // here only if it breaks that rule.
    const std::map<std::string_view, std::string_view> irregular = {
        {"ADD_TO_WISH_LIST", "af_add_to_wishlist"},       {"SPENT_CREDIT", "af_spent_credits"},
        {"REGSITRATION_METHOD", "af_registration_method"}, {"PAYMENT_INFO_AVAILIBLE", "af_payment_info_available"},
        {"LATITUDE", "af_lat"},                             {"LONGTITUDE", "af_long"},
    };
    const auto& all = AnalyticsEventNames::All();
    ASSERT_EQ(all.size(), 61u);
    std::set<std::string_view> names;
    for (const auto& [name, value] : all) {
        names.insert(name);
        std::string expected = "af_";
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values.
        for (char c : name) expected += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (auto it = irregular.find(name); it != irregular.end()) expected = it->second;
        EXPECT_EQ(value, expected) << name;
    }
    // The set drops duplicates, so an equal count proves that the names are unique.
    EXPECT_EQ(names.size(), 61u);
    EXPECT_EQ(all.front().first, "LEVEL_ACHIEVED");
    EXPECT_EQ(all.back().first, "PARAM_10");
    EXPECT_STREQ(AnalyticsEventNames::PARAM_10, "af_param_10");
}

}  // namespace
}  // namespace tavimoor
