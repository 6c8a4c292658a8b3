#pragma once
// The checks every layer's template kinds share, one case at a time in the current World: a field
// the kind does not know is one warning (with the known field it was probably meant to be), and a
// value of the wrong type is one error naming the kind and the field, with nothing created and
// nothing else reported.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/world/ComponentRegistry.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"
#include "tests/platform/TestSupport.h"

namespace tavimoor::test {

// One rect object "Thing", with a child "Panel", carrying one component of `kind` with `fields`.
inline nlohmann::json OneComponent(const std::string& kind, const nlohmann::json& fields) {
    return {{"name", "Thing"},
            {"transform", {{"rect", true}}},
            {"components", {{{"type", kind}, {"fields", fields}}}},
            {"children", {{{"name", "Panel"}}}}};
}

struct MisspeltField {
    const char* kind;
    const char* fields;
    const char* warning;  // the whole text
};

inline void ExpectOneWarning(const MisspeltField& c) {
    platform::testing::LogCapture logs;
    platform::Instantiate(OneComponent(c.kind, nlohmann::json::parse(c.fields)));
    EXPECT_EQ(logs.count(platform::LogType::Warning), 1) << c.kind << " " << c.fields;
    EXPECT_TRUE(logs.contains(platform::LogType::Warning, c.warning)) << c.warning;
}

struct WrongTypeField {
    const char* kind;
    const char* fields;
    const char* field;  // as the error names it
};

inline void ExpectOneError(const WrongTypeField& c) {
    platform::testing::LogCapture logs;
    const size_t roots = platform::World::Get().roots().size();
    try {
        platform::Instantiate(OneComponent(c.kind, nlohmann::json::parse(c.fields)));
        ADD_FAILURE() << c.kind << " " << c.fields << ": no error";
    } catch (const std::runtime_error& e) {
        const std::string expected = std::string(c.kind) + ": template field \"" + c.field + "\" must be ";
        EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
    }
    EXPECT_EQ(platform::World::Get().roots().size(), roots) << c.kind << " " << c.fields;
    EXPECT_TRUE(logs.entries().empty()) << c.kind << " " << c.fields << ": the error is the only report";
}

// Every kind the registry holds, given a field none of them has.
inline void ExpectEveryKindWarnsAboutAnUnknownField() {
    for (const std::string& kind : platform::ComponentRegistry::TypeNames()) {
        platform::testing::LogCapture logs;
        try {
            platform::Instantiate(OneComponent(kind, {{"notAField", 1}}));
        } catch (const std::exception& e) {
            ADD_FAILURE() << kind << ": " << e.what();
        }
        EXPECT_TRUE(logs.contains(platform::LogType::Warning, kind + ": unknown template field \"notAField\" is ignored")) << kind;
    }
}

}  // namespace tavimoor::test
