// Numbers that scripts hand to the engine's bodies, transforms, layout, tweens, sound and drawing:
// the test walks the registered surface, so a member added later is covered without a line here.
// Every number-bearing argument and assigned value of every type declared under the finite-number
// rule gets NaN, ±infinity and 1e30 in turn; each is a script error naming the member, and an
// assigned property reads as before. Then frames run over everything the walk touched (physics
// steps, layout, tweens): a crash fails the test program, which ctest runs as its own process.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/Transform.h"
#include "platform/world/World.h"
#include "script/LuaBehaviour.h"
#include "script/bind/Module.h"
#include "surface/Surface.h"
#include "ui/LogViewer.h"
#include "ui/UIManager.h"
#include "tests/support/LuaChunks.h"

namespace tavimoor {
namespace {

namespace fs = std::filesystem;

// How a script writes a good value of a label, and one whose numbers hold B.
struct NumberLabel {
    const char* good;
    const char* bad;  // "B" stands for the refused number
};
// These keys decide what counts as a number for the walk: CarriesNumbers looks labels up here, so
// a type left out is never given a refused number. "integer" is left out, and Good writes it as 0.
const std::map<std::string, NumberLabel> kNumberLabels = {
    {"number", {"0.5", "B"}},
    {"Vector2", {"Host.Vector2(1, 1)", "Host.Vector2(1, B)"}},
    {"Vector3", {"Host.Vector3(1, 1, 1)", "Host.Vector3(B, 1, 1)"}},
    {"Vector4", {"Host.Vector4(1, 1, 1, 1)", "Host.Vector4(1, 1, 1, B)"}},
    {"Color", {"Host.Color(1, 1, 1, 1)", "Host.Color(1, B, 1, 1)"}},
    {"Quaternion", {"Host.Quaternion(0, 0, 0, 1)", "Host.Quaternion(0, 0, B, 1)"}},
    {"Rect", {"Host.Rect(0, 0, 1, 1)", "Host.Rect(0, 0, B, 1)"}},
    {"Bounds", {"Host.Bounds(Host.Vector3(0, 0, 0), Host.Vector3(1, 1, 1))",
                "Host.Bounds(Host.Vector3(0, 0, 0), Host.Vector3(1, B, 1))"}},
    {"Ray", {"Host.Ray(Host.Vector3(0, 0, 0), Host.Vector3(1, 0, 0))", "Host.Ray(Host.Vector3(0, 0, 0), Host.Vector3(B, 0, 0))"}},
    {"Ray2D", {"Host.Ray2D(Host.Vector2(0, 0), Host.Vector2(1, 0))", "Host.Ray2D(Host.Vector2(B, 0), Host.Vector2(1, 0))"}},
};

// The objects the walk works on (besides a RectTransform, which scripts get only from templates)
// that neither AddComponent, nor a constructor given good values,
// nor an object of a derived type stands for; in order, as later ones use earlier ones.
const std::vector<std::pair<std::string, std::string>> kMadeOtherwise = {
    {"Transform", "Host.GameObject('Probe').transform"},
    {"Material", "Host.ResourceManager.LoadMaterial('Assets/Probe.mat')"},
    {"Texture2D", "Host.Texture2D(4, 4)"},
    {"TweenKit.Spline", "Host.TweenForLua.GetSpline({Host.Vector3(0, 0, 0), Host.Vector3(1, 1, 0)}, false, true)"},
    {"AnimationClip", "Host.AnimationClip.FromJson('{}', 'probe')"},
    {"AnimationState", "(function() local a = Host.GameObject('Probe'):AddComponent('Animation') "
                       "a:AddClip(objs.AnimationClip, 'probe') return a:GetState('probe') end)()"},
    {"SkeletonAnimation", "(function() local s = Host.GameObject('Probe'):AddComponent('SkeletonAnimation') "
                          "s:SetSkeletonData('{\"bones\": [{\"name\": \"root\"}], \"animations\": {\"idle\": {}}}') return s end)()"},
    {"Skeleton.Bone", "objs.SkeletonAnimation.Skeleton:FindBone('root')"},
    {"Skeleton.AnimationState", "objs.SkeletonAnimation.AnimationState"},
    {"Skeleton.TrackEntry", "objs.SkeletonAnimation.AnimationState:SetAnimation(0, 'idle', true)"},
    {"SoundKit.Sound", "Host.SoundKit.PlaySE(Host.ResourceManager.LoadAudio('Assets/Probe.wav'))"},
    {"TweenKit.TransformTween", "Host.TweenForLua.PositionTo(objs.Transform, Host.Vector3(1, 1, 1), 1)"},
    {"TweenKit.FloatTween", "Host.TweenForLua.AlphaTo(Host.GameObject('Probe'):AddComponent('Image'), 0.5, 1)"},
    {"TweenKit.Vector2Tween", "Host.TweenForLua.AnchoredPositionTo(objs.RectTransform, Host.Vector2(1, 1), 1)"},
    {"TweenKit.Vector3Tween", "Host.TweenForLua.AnchoredPosition3DTo(objs.RectTransform, Host.Vector3(1, 1, 1), 1)"},
    {"TweenKit.Vector4Tween", "Host.TweenForLua.Vector4To(objs.Material, Host.Vector4(1, 1, 1, 1), 1, '_Probe')"},
    {"TweenKit.ColorTween", "Host.TweenForLua.ColorTo(Host.GameObject('Probe'):AddComponent('Image'), Host.Color(1, 1, 1, 1), 1)"},
    {"TweenKit.QuaternionTween", "Host.TweenForLua.RotationTo(objs.Transform, Host.Quaternion(0, 0, 0, 1), 1)"},
    {"TweenKit.RectTween", "Host.TweenForLua.RectTo(Host.GameObject('Probe'):AddComponent('Camera'), Host.Rect(0, 0, 1, 1), 1)"},
    {"TweenKit.FloatSpringTween", "Host.TweenKit.FloatSpringTween.Property(objs.Transform, function() return 0 end, function() end, 1)"},
    {"TweenKit.Vector2SpringTween",
     "Host.TweenKit.Vector2SpringTween.Property(objs.Transform, function() return Host.Vector2(0, 0) end, function() end, Host.Vector2(1, 1))"},
    {"TweenKit.Vector3SpringTween",
     "Host.TweenKit.Vector3SpringTween.Property(objs.Transform, function() return Host.Vector3(0, 0, 0) end, function() end, Host.Vector3(1, 1, 1))"},
    {"TweenKit.ColorSpringTween",
     "Host.TweenKit.ColorSpringTween.Property(objs.Transform, function() return Host.Color(0, 0, 0, 1) end, function() end, Host.Color(1, 1, 1, 1))"},
    {"UIEvent_Float", "Host.GameObject('Probe'):AddComponent('Slider').onValueChanged"},
    {"UIEvent_Vector2", "Host.GameObject('Probe'):AddComponent('ScrollView').onValueChanged"},
};

// An assigned value as text, lists by their elements.
const char* kShow = R"(function show(v)
    local ok, n = pcall(function() return v.Length end)
    if not ok or type(n) ~= 'number' then return tostring(v) end
    local t = {}
    for i = 0, n - 1 do t[#t + 1] = tostring(v[i]) end
    return table.concat(t, ', ')
end)";

// A tenth of a second of silence: 8 kHz, 8 bits, mono.
void WriteWav(const fs::path& path) {
    const uint32_t samples = 800;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The size field counts what follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
    // data header and the samples, so 36 + 800 = 836.
    u32(36 + samples);
    out << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
    out << "data";
    u32(samples);
    // Eight-bit samples are unsigned, so silence is the middle value 0x80 and not 0; at one byte
    // each, 800 samples last 0.1 s at 8 kHz.
    out << std::string(samples, '\x80');
}

// Cuts off one closing "?", so "Vector3?" and "Vector3" share one entry in the tables; an empty
// label passes through.
std::string Base(const std::string& label) {
    return !label.empty() && label.back() == '?' ? label.substr(0, label.size() - 1) : label;
}

// True for a listed type and for an array of one. The "?" goes first and the brackets after it, so
// "Vector3[]?" becomes "Vector3[]" and then "Vector3", which is in kNumberLabels.
bool CarriesNumbers(const std::string& label) {
    std::string base = Base(label);
    if (base.size() > 2 && base.ends_with("[]")) base.resize(base.size() - 2);
    return kNumberLabels.count(base) != 0;
}

std::string Replace(std::string text, const std::string& with) {
    return text.replace(text.find('B'), 1, with);
}

// SetUp lays out the content files, opens a world on them and binds the surface to a fresh Lua
// state. The walk then works through RunChunk, with Good and Bad writing the script text of
// arguments; both rely on the Lua global objs and on enums, which the walk fills.
class FiniteNumbersTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(::testing::TempDir()) / "finite_numbers" / info->name();
        fs::remove_all(root);
        fs::create_directories(root / "content" / "resources" / "Assets");
        std::ofstream(root / "content" / "resources" / "Assets" / "Probe.mat") << R"({"shader": "Sprites/Default"})";
        WriteWav(root / "content" / "resources" / "Assets" / "Probe.wav");
        platform::WorldOptions options;
        options.fixedDeltaTime = 1.0 / 50;
        options.contentPath = root / "content";
        options.writablePath = root / "data";
        world = std::make_unique<platform::World>(options);
        RegisterScriptComponents();
        RegisterUiComponents();
        RegisterTransitionComponents();
        L = luaL_newstate();
        luaL_openlibs(L);
        surface::RegisterAll(L);
        bind::Module::RegisterPending(L);
    }
    void TearDown() override {
        // Closing Lua runs the finalizers of whatever scripts still hold, so it comes before the
        // world goes; the files go last.
        lua_close(L);
        world.reset();
        fs::remove_all(root);
    }

    // A good value of a label: an object the walk made for a class, 0 for an enumeration.
    std::string Good(const std::string& label) {
        const std::string base = Base(label);
        if (auto n = kNumberLabels.find(base); n != kNumberLabels.end()) return n->second.good;
        if (base.ends_with("[]") || base.starts_with("map<")) return "{}";
        if (base == "integer") return "0";
        if (base == "boolean") return "false";
        if (base == "string" || base == "bytes") return "'a'";
        if (base == "function") return "function() end";
        // Needs enums filled beforehand: with the set empty, an enumeration would fall through to
        // a lookup in objs.
        if (enums.count(base)) return "0";
        return "objs['" + base + "']";
    }
    std::string Bad(const std::string& label, const std::string& number) {
        const std::string base = Base(label);
        // In a list a good element comes first, so a check of the first element alone would not be
        // enough: "number[]" with "0/0" gives "{0.5, 0/0}".
        if (base.ends_with("[]")) {
            const std::string element = base.substr(0, base.size() - 2);
            return "{" + Good(element) + ", " + Bad(element, number) + "}";
        }
        return Replace(kNumberLabels.at(base).bad, number);
    }

    // "Host.A.B" reached by its segments.
    static std::string TypeExpr(const std::string& name) {
        // Quoted names in brackets also work for a segment that is a Lua keyword:
        // "TweenKit.Spline" gives Host['TweenKit']['Spline'].
        std::string expr = "Host";
        size_t start = 0;
        for (size_t dot; (dot = name.find('.', start)) != std::string::npos; start = dot + 1)
            expr += "['" + name.substr(start, dot - start) + "']";
        return expr + "['" + name.substr(start) + "']";
    }

    std::string RunChunk(const std::string& code) { return test::RunChunk(L, code); }

    std::unique_ptr<platform::World> world;
    lua_State* L = nullptr;
    fs::path root;
    std::set<std::string> enums;
};

// Works in four steps that depend on their order: collect the members that take numbers, check the
// classes outside the rule, put one object per needed type in objs, then hand each number position
// the refused values. The set wanted, filled in the first step, decides which objects the third
// one makes.
TEST_F(FiniteNumbersTest, EveryNumberIntoTheEngineIsCheckedWhereItCrosses) {
    struct Member {
        const bind::TypeInfo* type;
        std::string name;
        std::string call;  // the callee with "SELF" for the object where there is one
        // Labels of what the script passes, without the object itself, which the call text already
        // holds; a property has one, its own label.
        std::vector<std::string> params;
        bool property = false;
    };
    std::vector<Member> members;
    std::set<std::string> wanted;  // the objects the calls need
    const bind::BindState& state = bind::GetState(L);
    for (const auto& [key, type] : state.types)
        if (type->kind == bind::Kind::Enum) enums.insert(type->name);
    for (const auto& [key, type] : state.types) {
        if (!type->finiteNumbers) continue;
        const std::string T = TypeExpr(type->name);
        auto addMethod = [&](const bind::Method& m, const std::string& call, bool instance) {
            // Overloads become members of their own, as the positions of their numbers may differ.
            // One with no number is dropped, and the other labels of the kept ones go to wanted.
            for (const auto& c : m.overloads) {
                std::vector<std::string> params = c->Params(state, instance);
                bool numbers = false;
                for (const auto& p : params) numbers |= CarriesNumbers(p);
                if (!numbers) continue;
                members.push_back({type.get(), m.fullName, call, params});
                for (const auto& p : params)
                    if (!CarriesNumbers(p)) wanted.insert(Base(p));
                if (instance) wanted.insert(type->name);
            }
        };
        if (type->constructor) addMethod(*type->constructor, T, false);
        for (const auto& [name, m] : type->staticMethods) addMethod(*m, T + "['" + name + "']", false);
        for (const auto& [name, m] : type->methods) {
            // Names starting with two underscores are by Lua's convention metamethods, reached
            // through operators. The text stops after "SELF, " because a kept overload has at
            // least one argument to follow.
            if (!name.starts_with("__")) addMethod(*m, "SELF['" + name + "'](SELF, ", true);
        }
        auto addProperty = [&](const bind::Property& p, const std::string& target, bool instance) {
            if (!p.set || !CarriesNumbers(p.describe(state))) return;
            members.push_back({type.get(), p.fullName, target, {p.describe(state)}, true});
            if (instance) wanted.insert(type->name);
        };
        for (const auto& [name, p] : type->staticProperties) addProperty(*p, T + "['" + name + "']", false);
        for (const auto& [name, p] : type->properties) {
            addProperty(*p, "SELF['" + name + "']", true);
            // A list field is handed out as the field itself: what is added to it goes in too.
            const std::string label = p->describe(state);
            // Add takes one element, so "Vector3[]" becomes a single "Vector3" argument. property
            // stays false, which sends the member through the method branch below.
            if (p->set && !p->needsAlive && label.ends_with("[]") && CarriesNumbers(label)) {
                members.push_back({type.get(), p->fullName + ":Add", "SELF['" + name + "']:Add(", {label.substr(0, label.size() - 2)}});
                wanted.insert(type->name);
            }
        }
    }
    // Without this floor a walk that found nothing would pass, since the loops below would have
    // nothing to refuse.
    ASSERT_GT(members.size(), 100u) << "the walk found the engine's members";

    // Every other class whose members take numbers is one whose numbers never reach the engine:
    // clocks, time-outs, ad rewards and plain maths, whose infinities are answers.
    const std::set<std::string> outside = {"AdmobScript.Reward", "BundleVersion", "DateTime", "GameVersion",
                                           "Mathf", "NetWork", "Object", "TimeSpan"};
    for (const auto& [key, type] : state.types) {
        // A new class with number arguments fails here until it is declared under the rule or
        // added to outside, so the choice has to be made.
        if (type->kind != bind::Kind::Class || type->finiteNumbers || outside.count(type->name)) continue;
        auto takesNumbers = [&](const bind::Method& m, bool instance) {
            for (const auto& c : m.overloads)
                for (const auto& p : c->Params(state, instance))
                    if (CarriesNumbers(p)) return true;
            return false;
        };
        bool numbers = type->constructor && takesNumbers(*type->constructor, false);
        for (const auto& [name, m] : type->staticMethods) numbers |= takesNumbers(*m, false);
        for (const auto& [name, m] : type->methods) numbers |= takesNumbers(*m, true);
        for (const auto& [name, p] : type->properties) numbers |= p->set && CarriesNumbers(p->describe(state));
        for (const auto& [name, p] : type->staticProperties) numbers |= p->set && CarriesNumbers(p->describe(state));
        EXPECT_FALSE(numbers) << type->name << " takes numbers outside the finite-number rule";
    }

    // One object of every type the calls need: as kMadeOtherwise says, else a component on an
    // object of its own, else built by a constructor given good values, else one of a derived type.
    ASSERT_EQ(RunChunk("objs = {} " + std::string(kShow)), "");
    auto ui = platform::GameObject::CreateUI("Probe");
    lua_getglobal(L, "objs");
    // The object lands on top of objs, which puts the table at -2; setfield takes the object off
    // and the last pop the table. Done before kMadeOtherwise runs, whose anchored tweens read
    // objs.RectTransform.
    bind::PushRaw(L, ui->rectTransform());
    lua_setfield(L, -2, "RectTransform");
    lua_pop(L, 1);
    // An assert and not an expect: an entry that fails would break the later ones built on it.
    for (const auto& [name, expr] : kMadeOtherwise) ASSERT_EQ(RunChunk("objs['" + name + "'] = " + expr), "") << name;
    auto has = [&](const std::string& name) { return test::IsTrue(L, "objs['" + name + "'] ~= nil"); };
    for (const auto& [key, type] : state.types) {
        // An object from kMadeOtherwise wins, as has is true for it. Classes outside the rule are
        // made only when a collected call takes one as an argument.
        if (type->kind != bind::Kind::Class || (!type->finiteNumbers && !wanted.count(type->name)) || has(type->name)) continue;
        const std::string name = type->name;
        // AddComponent runs under pcall, because a class that is no component is expected to fail
        // here and go on to its constructors.
        ASSERT_EQ(RunChunk("local go = Host.GameObject('Probe " + name + "') local ok, c = pcall(go.AddComponent, go, '" +
                           name + "') if ok then objs['" + name + "'] = c end"),
                  "");
        if (has(name) || !type->constructor) continue;
        for (const auto& c : type->constructor->overloads) {
            std::string args;
            for (const std::string& p : c->Params(state, false)) args += (args.empty() ? "" : ", ") + Good(p);
            ASSERT_EQ(RunChunk("local ok, o = pcall(" + TypeExpr(name) + (args.empty() ? "" : ", ") + args + ") if ok then objs['" + name + "'] = o end"), "");
            if (has(name)) break;
        }
    }
    for (const std::string& name : wanted) {
        const bind::TypeInfo* want = nullptr;
        for (const auto& [key, type] : state.types)
            if (type->name == name) want = type.get();
        // Climbs the base links to any depth and compares by address. A type does not count as its
        // own base, so the object has to come from a real descendant. It is a std::function
        // because the lambda calls itself.
        std::function<bool(const bind::TypeInfo&)> derives = [&](const bind::TypeInfo& t) {
            for (const auto& link : t.bases)
                if (link.base == want || derives(*link.base)) return true;
            return false;
        };
        for (const auto& [key, type] : state.types) {
            if (has(name) || !want || !derives(*type) || !has(type->name)) continue;
            ASSERT_EQ(RunChunk("objs['" + name + "'] = objs['" + type->name + "']"), "");
        }
    }

    // 0/0 is NaN in Lua. 1e30 is finite, and is here because the rule also sets a limit on size,
    // 1e9 in the messages of the next test.
    const std::vector<std::string> refused = {"0/0", "math.huge", "-math.huge", "1e30"};
    size_t checked = 0;
    for (const Member& m : members) {
        const std::string self = "objs['" + m.type->name + "']";
        auto withSelf = [&](std::string text) {
            // An instance call holds SELF twice, as the object indexed and as the first argument,
            // so the loop goes on until none is left.
            for (size_t at; (at = text.find("SELF")) != std::string::npos;) text.replace(at, 4, self);
            return text;
        };
        // Constructors and static members have no SELF and need no object. For the others a
        // missing one is reported and skipped, so a single run names all the types that lack one.
        if (m.call.find("SELF") != std::string::npos) {
            lua_getglobal(L, "objs");
            lua_getfield(L, -1, m.type->name.c_str());
            const bool missing = lua_isnil(L, -1);
            lua_pop(L, 2);
            if (missing) {
                ADD_FAILURE() << "no " << m.type->name << " to try " << m.name << " on: say how to make one in kMadeOtherwise";
                continue;
            }
        }
        // One position is spoiled at a time and the rest stay good, so the refusal can be tied to
        // its argument: two number positions give 2 x 4 = 8 checks.
        for (size_t at = 0; at < m.params.size(); ++at) {
            if (!CarriesNumbers(m.params[at])) continue;
            for (const std::string& number : refused) {
                std::string code;
                if (m.property) {
                    const std::string target = withSelf(m.call);
                    // The value is compared as text from before and after the attempt, because NaN
                    // is unequal to itself and lists need comparing by element. The final error at
                    // level 0 passes the binding's message on with no position added, for RunChunk
                    // to return.
                    code = "local before = show(" + target + ") local ok, err = pcall(function() " + target + " = " +
                           Bad(m.params[0], number) + " end) assert(not ok, 'accepted') assert(show(" + target +
                           ") == before, 'changed to ' .. show(" + target + ")) error(err, 0)";
                } else {
                    std::string args;
                    for (size_t i = 0; i < m.params.size(); ++i)
                        args += (i ? ", " : "") + (i == at ? Bad(m.params[i], number) : Good(m.params[i]));
                    // Instance calls and Add were left open after their last comma or bracket and
                    // only need closing; a constructor or static call gets both brackets here.
                    const std::string call = m.call.ends_with(", ") || m.call.ends_with(":Add(") ? withSelf(m.call) + args + ")"
                                                                                                 : m.call + "(" + args + ")";
                    code = "local ok, err = pcall(function() " + call + " end) assert(not ok, 'accepted') error(err, 0)";
                }
                const std::string error = RunChunk(code);
                // The name the error has to use: the property itself, a fixed phrase for Add, or
                // an argument position counted from 1 while at counts from 0.
                const std::string what = m.property                ? m.name
                                         : m.name.ends_with(":Add") ? "an array element"
                                                                    : "argument #" + std::to_string(at + 1) + " of " + m.name;
                EXPECT_NE(error.find("invalid value for " + what + ": "), std::string::npos)
                    << what << " given " << number << ": " << error << "\n  " << code;
                ++checked;
            }
        }
    }
    // Every member has at least one number position and four refused values, so 100 members need
    // 400 checks or more, and 399 is not enough.
    EXPECT_GT(checked, 4 * members.size() - 1);

    // What the walk left behind goes through the frame loop: physics steps, layout, tweens.
    for (int i = 0; i < 10; ++i) world->RunFrame();
}

// The rule holds for members registered on such a type by any registration, later, and not for
// value types, whose maths may pass through infinities.
TEST_F(FiniteNumbersTest, TheRuleSitsOnTheTypeNotOnTheRegistration) {
    {
        bind::Module host(L);
        // The body adds dx with no check of its own, so a refusal can come only from the binding.
        host.Class<platform::Transform>("Transform").Function("Nudge", [](platform::Transform& t, float dx) {
            t.localPosition.x += dx;
        });
        host.Value<platform::Vector3>("Vector3").StaticFunction("Spread", [](float v) { return platform::Vector3{v, v, v}; });
    }
    ASSERT_EQ(RunChunk("t = Host.GameObject('T').transform"), "");
    EXPECT_EQ(RunChunk("t:Nudge(0/0)"), "invalid value for argument #1 of Transform.Nudge: nan is not a finite number");
    EXPECT_EQ(RunChunk("t:Nudge(-math.huge)"), "invalid value for argument #1 of Transform.Nudge: -inf is not a finite number");
    EXPECT_EQ(RunChunk("t:Nudge(2)"), "");
    // Also proves that the refused calls never ran: NaN or -inf in x would have stayed so after
    // adding 2, and x reads 2.
    EXPECT_TRUE(test::IsTrue(L, "t.localPosition.x == 2"));
    // Vector3 is a value type, so it may hold infinity; the refusal comes on the next line, when
    // the value is assigned to the Transform.
    EXPECT_EQ(RunChunk("v = Host.Vector3.Spread(math.huge)"), "");
    EXPECT_EQ(RunChunk("t.localPosition = v"), "invalid value for Transform.localPosition: inf is not a finite number");
    // 2e9 is finite but over the limit, so size alone is enough for a refusal.
    EXPECT_EQ(RunChunk("t.localPosition = Host.Vector3(0, 2e9, 0)"),
              "invalid value for Transform.localPosition: 2e+09 is beyond the limit of 1e+09");
    // The refused vector had x = 0, so x still at 2 shows that no part of it was written.
    EXPECT_TRUE(test::IsTrue(L, "t.localPosition.x == 2 and t.localPosition.y == 0"));
}

}  // namespace
}  // namespace tavimoor
