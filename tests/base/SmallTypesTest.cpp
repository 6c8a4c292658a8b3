/*
 * Tests the IPConfig address list, the two-level lookup of MultiKeyDictionary and the reading of
 * build.json by BuildSettings. The tests share no state; each makes its own objects, and one also
 * reads the scripting guide from the directory given by TAVIMOOR_DOCS. The BuildSettings tests
 * send JSON text through Parse, check the fields, and often write them out with ToJson and parse
 * them again. Refused input is recognised by the text of the exception, so rewording a message or
 * renaming a key means changing these tests too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/BuildSettings.h"
#include "base/IPConfig.h"
#include "base/MultiKeyDictionary.h"

namespace tavimoor {
namespace {

// A description has the form name (ip:port). An entry with an empty address still keeps the colon
// and port, which is why the first one reads "(:0)".
TEST(IPConfig, NewListHoldsTheTwoDefaultEndpoints) {
    IPConfig cfg;
    EXPECT_EQ(cfg.GetDescription_AllIp(), (std::vector<std::string>{"单机 (:0)", "本机服务器 (127.0.0.1:8200)"}));
    // This is an assertion that stops the test, because the next line dereferences the returned
    // pointer.
    ASSERT_NE(cfg.GetIP(std::string("本机服务器")), nullptr);
    EXPECT_EQ(cfg.GetIP(std::string("本机服务器"))->port, 8200);
    // The two lookups report failure differently: an unknown name gives a null pointer, while an
    // index outside the list throws.
    EXPECT_EQ(cfg.GetIP(std::string("nobody")), nullptr);
    // With two entries the valid indexes are 0 and 1, so 2 is the first one past the end. The
    // negative index is checked separately, as it must not wrap into a large unsigned number.
    EXPECT_THROW(cfg.GetIP(2), std::out_of_range);
    EXPECT_THROW(cfg.GetIP(-1), std::out_of_range);

    // Add appends, so the new entry takes index 2, the same index that threw just above.
    cfg.Add("test", "10.0.0.2", 9000);
    EXPECT_EQ(cfg.GetDescription_AllIp().back(), "test (10.0.0.2:9000)");
    EXPECT_EQ(cfg.GetIP(2).ip, "10.0.0.2");
}

// The guide's table of the entries a new list holds is the list's own.
TEST(IPConfig, TheGuideListsTheEntriesOfANewList) {
    std::ifstream doc(std::string(TAVIMOOR_DOCS) + "/scripting.md");
    // Stopping here gives a clear reason when the guide cannot be opened. Otherwise the loop would
    // read nothing and the final comparison would report an empty table.
    ASSERT_TRUE(doc) << "docs/scripting.md";
    std::vector<std::string> documented;
    bool inSection = false;
    for (std::string line; std::getline(doc, line);) {
        // Each second-level heading sets the flag again, so it turns on at the wanted section and
        // off at the next. A deeper heading starts with "###" and leaves it unchanged.
        if (line.starts_with("## ")) inSection = line == "## Server addresses";
        // | 1 | `本机服务器` | `127.0.0.1` | 8200 |
        std::smatch m;
        static const std::regex row(R"(^\| \d+ \| `([^`]*)` \| `([^`]*)` \| (\d+) \|$)");
        if (inSection && std::regex_match(line, m, row))
            documented.push_back(m[1].str() + " (" + (m[2] == "\"\"" ? std::string() : m[2].str()) + ":" + m[3].str() + ")");
    }
    // Vectors compare in order, so the guide must list the entries in the same sequence as the
    // code, not just the same set.
    EXPECT_EQ(documented, IPConfig().GetDescription_AllIp());
}

// The indexer inserts a missing outer key, as std::map does, while ContainsKey must leave the
// dictionary as it was. The count after the first ContainsKey call checks exactly that.
TEST(MultiKeyDictionary, IndexerCreatesContainsKeyDoesNot) {
    MultiKeyDictionary<std::string, int, std::string> dic;
    EXPECT_FALSE(dic.ContainsKey("a", 1));
    EXPECT_EQ(dic.count("a"), 0u);
    // Merely taking this reference creates an empty inner map. The outer key then exists, yet
    // ContainsKey still answers false until the inner key is there as well.
    auto& inner = dic["a"];
    EXPECT_TRUE(inner.empty());
    EXPECT_EQ(dic.count("a"), 1u);
    EXPECT_FALSE(dic.ContainsKey("a", 1));
    dic["a"][1] = "one";
    EXPECT_TRUE(dic.ContainsKey("a", 1));
    EXPECT_FALSE(dic.ContainsKey("a", 2));
}

// Covers defaults, round trips and refusals. The table at the end compares whole messages,
// including the value found. Its large numbers sit on limits: 2147483648 is one more than a signed
// 32-bit integer can hold, and 4294967296 is 2 to the power 32, which would become 0 if it were
// cut to 32 bits.
TEST(BuildSettings, MissingKeysTakeDefaultsAndBadValuesAreNamed) {
    BuildSettings s = BuildSettings::Parse(R"({"Version": 7, "HotUpdateURL": "http://127.0.0.1:1/x"})");
    EXPECT_EQ(s.Version, 7);
    EXPECT_EQ(s.HotUpdateURL, "http://127.0.0.1:1/x");
    EXPECT_EQ(s.BundlePrefixLength, 0u);
    EXPECT_EQ(BuildSettings::Parse(s.ToJson()).Version, 7);

    // Returns the text of the error that Parse throws. Accepted input gives "no error", which
    // contains none of the words searched for below, so a missing refusal fails the check.
    // Exceptions of other types are not caught and fail the test by themselves.
    auto message = [](const char* json) {
        try {
            BuildSettings::Parse(json);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // The first input is broken JSON. The next is valid JSON whose top level is an array, which
    // must be refused with a different message.
    EXPECT_NE(message("{").find("malformed"), std::string::npos);
    EXPECT_NE(message("[1]").find("object"), std::string::npos);
    EXPECT_NE(message(R"({"Version": "seven"})").find("Version"), std::string::npos);
    EXPECT_NE(message(R"({"TextKey": "Ж"})").find("TextKey"), std::string::npos);
    EXPECT_NE(message(R"({"BundlePrefixLength": -1})").find("BundlePrefixLength"), std::string::npos);

    // The hot-update keys: safe defaults, and nonsense refused by name.
    EXPECT_EQ(s.Revision, 0);
    EXPECT_FALSE(s.AllowUnsignedHotUpdate);
    EXPECT_EQ(s.HotUpdateMinBytesPerSecond, 1024);
    EXPECT_EQ(s.HotUpdateMinRateSeconds, 30);
    EXPECT_EQ(s.HotUpdateDeadlineSeconds, 1800);
    EXPECT_EQ(s.HotUpdateMaxConnectionsPerHost, 16);
    // These values differ from the defaults on purpose. If ToJson dropped a key, parsing its
    // output would bring back the default, for example 16 connections instead of 4.
    const BuildSettings set = BuildSettings::Parse(
        R"({"Revision": 4, "AllowUnsignedHotUpdate": true, "HotUpdateDeadlineSeconds": 60, "HotUpdateMaxConnectionsPerHost": 4})");
    EXPECT_EQ(BuildSettings::Parse(set.ToJson()).HotUpdateMaxConnectionsPerHost, 4);
    EXPECT_EQ(BuildSettings::Parse(set.ToJson()).Revision, 4);
    EXPECT_TRUE(BuildSettings::Parse(set.ToJson()).AllowUnsignedHotUpdate);
    EXPECT_EQ(BuildSettings::Parse(set.ToJson()).HotUpdateDeadlineSeconds, 60);
    // Builds inputs such as {"Revision": -1}. The pointer from c_str stays valid because the
    // temporary string lives until the end of the full expression.
    for (const char* key : {"Revision", "HotUpdateMinBytesPerSecond", "HotUpdateMinRateSeconds", "HotUpdateDeadlineSeconds"})
        EXPECT_NE(message(("{\"" + std::string(key) + "\": -1}").c_str()).find(key), std::string::npos) << key;
    // Zero is refused here although Revision may be 0, so the lower bound differs from key to key.
    EXPECT_NE(message(R"({"HotUpdateDeadlineSeconds": 0})").find("HotUpdateDeadlineSeconds"), std::string::npos);
    EXPECT_NE(message(R"({"HotUpdateMaxConnectionsPerHost": 0})").find("HotUpdateMaxConnectionsPerHost"), std::string::npos);
    EXPECT_NE(message(R"({"AllowUnsignedHotUpdate": "yes"})").find("AllowUnsignedHotUpdate"), std::string::npos);

    // A value of the wrong type: one line with the key, the type it needs and what it got.
    for (const auto& [json, text] : std::vector<std::pair<const char*, const char*>>{
             {R"({"Version": "2"})", R"(build.json: "Version" must be a whole number, not string "2")"},
             {R"({"Version": 2.5})", R"(build.json: "Version" must be a whole number, not number 2.5)"},
             {R"({"bUseEditorHotUpdateTest": 1})", R"(build.json: "bUseEditorHotUpdateTest" must be true or false, not number 1)"},
             {R"({"HotUpdateURL": ["a"]})", R"(build.json: "HotUpdateURL" must be text, not array ["a"])"},
             {R"({"BundlePrefixLength": -1})", R"(build.json: "BundlePrefixLength" must not be negative)"},
             {R"({"BundlePrefixLength": 2147483648})", R"(build.json: "BundlePrefixLength" is out of range)"},
             {R"({"Revision": -1})", R"(build.json: "Revision" must not be negative)"},
             {R"({"HotUpdateMinRateSeconds": 0})", R"(build.json: "HotUpdateMinRateSeconds" must be at least 1)"},
             {R"({"Version": 4294967296})", R"(build.json: "Version" is out of range)"}})
        EXPECT_EQ(message(json), text);
}

// The limits default to positive numbers, and six of them refuse anything below 1.
// ScriptCallTimeoutSeconds is the exception: it accepts 0, so it is tested apart and left out of
// the list below.
TEST(BuildSettings, RobustnessLimitsHaveDefaultsAndMustBePositive) {
    const BuildSettings d = BuildSettings::Parse("{}");
    EXPECT_EQ(d.NetDispatchMaxMessagesPerFrame, 1000);
    EXPECT_EQ(d.NetDispatchMaxMillisecondsPerFrame, 4);
    EXPECT_EQ(d.NetReceiveQueueMaxMessages, 10000);
    EXPECT_EQ(d.NetReceiveQueueMaxMB, 16);
    EXPECT_EQ(d.ScriptMemoryLimitMB, 256);
    EXPECT_EQ(d.LogFilesKept, 20);
    EXPECT_EQ(d.ScriptCallTimeoutSeconds, 5);
    EXPECT_EQ(BuildSettings::Parse(R"({"ScriptCallTimeoutSeconds": 0})").ScriptCallTimeoutSeconds, 0) << "0: no limit";
    EXPECT_THROW(BuildSettings::Parse(R"({"ScriptCallTimeoutSeconds": -1})"), std::runtime_error);
    const BuildSettings s = BuildSettings::Parse(R"({"ScriptMemoryLimitMB": 64, "LogFilesKept": 3})");
    EXPECT_EQ(s.ScriptMemoryLimitMB, 64);
    EXPECT_EQ(BuildSettings::Parse(s.ToJson()).LogFilesKept, 3);
    for (const char* key : {"NetDispatchMaxMessagesPerFrame", "NetDispatchMaxMillisecondsPerFrame",
                            "NetReceiveQueueMaxMessages", "NetReceiveQueueMaxMB", "ScriptMemoryLimitMB", "LogFilesKept"}) {
        // Four values for each of the six keys make 24 inputs: zero, a negative number, a fraction
        // and a number in quotes, which JSON treats as text.
        for (const char* value : {"0", "-5", "1.5", "\"8\""}) {
            const std::string json = std::string("{\"") + key + "\": " + value + "}";
            try {
                BuildSettings::Parse(json);
                // Reached when Parse did not throw. The failure is not fatal, so the remaining
                // combinations are still tried.
                ADD_FAILURE() << json << " was accepted";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
            }
        }
    }
}

// A near miss must not set the real key: Version ends up as 2, not the 3 given under the
// misspelled name. Key matching respects case. The warnings come in sorted order, with capitals
// before small letters, which puts "Zzz" ahead of "hotupdateurl" although the input has them the
// other way round.
TEST(BuildSettings, UnknownKeysAreWarnedAboutWithTheNearestKnownKey) {
    std::vector<std::string> warnings;
    const BuildSettings s = BuildSettings::Parse(R"({"Verison": 3, "hotupdateurl": "x", "Zzz": 1, "Version": 2})", &warnings);
    EXPECT_EQ(s.Version, 2);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            R"(build.json: unknown key "Verison" is ignored; did you mean "Version"?)",
                            R"(build.json: unknown key "Zzz" is ignored; the nearest known key is "Version")",
                            R"(build.json: unknown key "hotupdateurl" is ignored; did you mean "HotUpdateURL"?)"}));
    // Every key the settings write reads back without a warning, to the same values.
    warnings.clear();
    // Changes a text, a boolean and a number so the round trip is not just a comparison of
    // defaults. Comparing the JSON of both sides covers each key that is written.
    BuildSettings all;
    all.HotUpdateURL = "http://x";
    all.bUseEditorHotUpdateTest = true;
    all.BundlePrefixLength = 9;
    EXPECT_EQ(BuildSettings::Parse(all.ToJson(), &warnings).ToJson(), all.ToJson());
    EXPECT_TRUE(warnings.empty());
}

// Keeps the key descriptions in step with the parser and the writer: names are unique, meanings
// are filled in, and described defaults match the real ones.
TEST(BuildSettings, EveryKeyIsDescribedWithItsTypeAndADefaultItsOwnBoundsAccept) {
    const std::vector<BuildSettings::KeyDescription> keys = BuildSettings::Describe();
    std::set<std::string> described;
    for (const BuildSettings::KeyDescription& k : keys) {
        // The second member of the insert result is false when the name was already in the set,
        // which reveals a key described twice.
        EXPECT_TRUE(described.insert(k.name).second) << k.name << " twice";
        EXPECT_FALSE(k.meaning.empty()) << k.name;
        // The default is stored as JSON text and can be pasted straight into an object, for
        // example {"LogFilesKept": 20}. Parsing it must succeed and must change nothing compared
        // with untouched settings.
        EXPECT_EQ(BuildSettings::Parse("{\"" + k.name + "\": " + k.defaultValue + "}").ToJson(), BuildSettings().ToJson())
            << k.name << " = " << k.defaultValue;
    }
    // Checks from the other side: a key that the settings write but Describe leaves out is caught
    // here.
    const nlohmann::json written = nlohmann::json::parse(BuildSettings().ToJson());
    for (const auto& item : written.items())
        EXPECT_TRUE(described.contains(item.key())) << item.key() << " is written but not described";

    struct Case {
        const char* name;
        const char* type;
        const char* defaultValue;
    };
    // The samples cover text, boolean and the different number ranges. The default for text
    // includes its quotation marks, because it is JSON and not the bare value.
    for (const Case& c : {Case{"HotUpdateURL", "text", R"("")"}, Case{"bUseEditorHotUpdateTest", "boolean", "false"},
                          Case{"Version", "whole number (32-bit)", "1"},
                          Case{"BundlePrefixLength", "whole number, 0 to 2147483647", "0"},
                          Case{"Revision", "whole number ≥ 0", "0"}, Case{"LogFilesKept", "whole number ≥ 1", "20"},
                          Case{"HotUpdateMaxConnectionsPerHost", "whole number ≥ 1", "16"}}) {
        const auto k = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.name == c.name; });
        // The search result is dereferenced on the next lines, so a missing key has to end the
        // test here.
        ASSERT_NE(k, keys.end()) << c.name;
        EXPECT_EQ(k->type, c.type) << c.name;
        EXPECT_EQ(k->defaultValue, c.defaultValue) << c.name;
    }
}

}  // namespace
}  // namespace tavimoor
