// The script host as scripts see it: the environment and loader, script components with their
// injected objects, the tween facade (TweenForLua with its two enumerations), typed host arrays
// made from scripts (Array.CreateInstance), and the list of what the binding registered.
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "script/LuaBehaviour.h"
#include "script/LuaEnv.h"
#include "script/LuaManager.h"
#include "script/TweenForLua.h"
#include "script/bind/Describe.h"
#include "surface/EaseNames.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

namespace {

// The element type is fixed at compile time, so createInstance has to name one instantiation for
// each type name it accepts. The length must already be checked: the cast to size_t would turn -1
// into an enormous count.
template <class E>
int pushArray(lua_State* L, lua_Integer length) {
    // The parentheses pick the vector constructor that takes a count, which value-initializes the
    // elements: pushArray<int32_t>(L, 3) holds 0, 0, 0. A length of 0 gives an empty vector, not a
    // null pointer.
    bind::PushShared(L, std::make_shared<std::vector<E>>(static_cast<size_t>(length)));
    // A C function called by Lua returns how many values it left on the stack as results, here the
    // one array.
    return 1;
}

// Array.CreateInstance(elementType, length): a new host array of that many default elements,
// shared with whatever host member it is handed to. Element types by their system names.
int createInstance(lua_State* L) {
    // luaL_checkstring raises a Lua error when the argument is missing or is neither a string nor
    // a number. The text is copied, so the comparisons below do not depend on Lua's own buffer.
    const std::string type = luaL_checkstring(L, 1);
    const lua_Integer length = luaL_checkinteger(L, 2);
    // Both ends of the range are accepted: 0 makes an empty array and 1 << 26, which is
    // 67,108,864, is the largest. The check stands before the type tests, so no vector is
    // allocated for a refused length. The cast is there because %d reads an int from the argument
    // list.
    if (length < 0 || length > (1 << 26)) return luaL_error(L, "Array.CreateInstance: length %d is out of range", static_cast<int>(length));
    // Names are compared exactly, case included, and the first match returns. The two spellings on
    // a line are equivalent: "Int32" and "int" both build a vector of int32_t, while "int32"
    // matches nothing and ends in the error at the bottom.
    if (type == "Int32" || type == "int") return pushArray<int32_t>(L, length);
    if (type == "Int64" || type == "long") return pushArray<int64_t>(L, length);
    if (type == "Single" || type == "float") return pushArray<float>(L, length);
    if (type == "Double" || type == "double") return pushArray<double>(L, length);
    // std::vector<bool> packs its elements into bits, so host code that takes such an array cannot
    // get a bool pointer or a real bool reference to an element.
    if (type == "Boolean" || type == "bool") return pushArray<bool>(L, length);
    if (type == "String" || type == "string") return pushArray<std::string>(L, length);
    // The engine's value types have one spelling each, unlike the number, boolean and string types
    // above.
    if (type == "Vector2") return pushArray<platform::Vector2>(L, length);
    if (type == "Vector3") return pushArray<platform::Vector3>(L, length);
    if (type == "Vector3Int") return pushArray<platform::Vector3Int>(L, length);
    if (type == "Color") return pushArray<platform::Color>(L, length);
    // luaL_error does not return; the return in front of it is the usual Lua idiom that satisfies
    // the compiler. The names in the message are written by hand, so a type added to the tests
    // above has to be added here as well.
    return luaL_error(L, "Array.CreateInstance: no array of %s (Int32, Int64, Single, Double, Boolean, String, Vector2, Vector3, Vector3Int, Color)",
                      type.c_str());
}

// Placeholder types for static classes: they have no instances.
struct Array {};
// The unnamed namespace makes this struct local to its source file, so the equally named one in
// surface/system.cpp is a different type and the two do not clash when linked.
struct SurfaceInfo {};

}  // namespace

// Each chain names a host type and attaches members to it; the functions named here are handed
// over, not called. ColorTo and AlphaTo are overloaded, so their plain address would be ambiguous
// and bind::Overload spells out the signature wanted. The Material forms take a further string
// after the duration. GetTweenKitInstance is wrapped in a lambda with a written reference return
// type, because a deduced one would return the manager by value.
void RegisterScript(bind::Module& host) {
    // A named local lives until the function's closing brace, so it spans the registrations below.
    // Written as an unnamed temporary, it would be destroyed at the end of this line.
    const bind::FiniteNumbers finite(host);
    using namespace platform;
    using F = TweenForLua;

    // This chain adds no members, so it gives the type a name for scripts and nothing to call.
    host.Class<LuaEnv>("LuaEnv");
    host.Class<LuaManager>("LuaManager")
        .Base<platform::Component>()
        .StaticProperty("Instance", &LuaManager::Instance)
        .StaticFunction("LoadLuaScript", &LuaManager::LoadLuaScript)
        .Function("InitAndRun", &LuaManager::InitAndRun)
        .Function("AfterInitAllCode", &LuaManager::AfterInitAllCode)
        .Function("Restart", &LuaManager::Restart)
        .Property("Env", &LuaManager::Env)
        .Field("luaGetTextLanguage", &LuaManager::luaGetTextLanguage);

    // The members come from the one list of injection kinds (script/LuaBehaviour.h).
#define TAVIMOOR_INJECTION_ENUM_ENTRY(member, number, component) {#member, eInjectionType::member},
    // The list macro applies the entry macro to each kind, and # turns the enumerator into its
    // script name: an entry (Foo, 3, Bar) becomes {"Foo", eInjectionType::Foo}. The number and
    // component arguments are ignored here. A kind added to the list therefore shows up without an
    // edit in this function.
    host.Enum<eInjectionType>("eInjectionType", {TAVIMOOR_INJECTION_TYPES(TAVIMOOR_INJECTION_ENUM_ENTRY)});
#undef TAVIMOOR_INJECTION_ENUM_ENTRY
    host.Class<InjectionInfo>("InjectionInfo")
        .Constructor([](eInjectionType type, std::string name, std::shared_ptr<Object> obj) {
            // The parameters arrive by value and are moved on, so neither the string nor the
            // shared pointer is copied a second time. The pointer is wrapped in a Ref because that
            // is what the constructor is given for the object.
            return std::make_shared<InjectionInfo>(type, std::move(name), Ref<Object>(std::move(obj)));
        })
        .Field("type", &InjectionInfo::type)
        .Field("name", &InjectionInfo::name)
        .Field("obj", &InjectionInfo::obj);
    host.Class<LuaBehaviour>("LuaBehaviour")
        .Base<Behaviour>()
        .Function("Injection", &LuaBehaviour::Injection)
        .Property("LuaInst", &LuaBehaviour::LuaInst)
        .Field("injectionList", &LuaBehaviour::injectionList);

    host.Enum<TweenEaseType>("TweenEaseType", TAVIMOOR_EASES(TweenEaseType));
    // These rows are written by hand, so a new loop type stays unknown to scripts by name until it
    // gets a row.
    host.Enum<TweenLoopType>("TweenLoopType", {{"None", TweenLoopType::None},
                                               {"RestartFromBeginning", TweenLoopType::RestartFromBeginning},
                                               {"PingPong", TweenLoopType::PingPong}});

    // The facade. Same-named starters are told apart by the kind of their target.
    host.Class<F>("TweenForLua")
        .StaticFunction("GetTweenKitInstance", []() -> F::Manager& { return F::GetTweenKitInstance(); })
        .StaticFunction("GetTweenEaseType", &F::GetTweenEaseType)
        .StaticFunction("GetTweenLoopType", &F::GetTweenLoopType)
        .StaticFunction("GetSpline", &F::GetSpline)
        .StaticFunction("PositionTo", &F::PositionTo)
        .StaticFunction("LocalPositionTo", &F::LocalPositionTo)
        .StaticFunction("LocalScaleTo", &F::LocalScaleTo)
        .StaticFunction("EulersTo", &F::EulersTo)
        .StaticFunction("LocalEulersTo", &F::LocalEulersTo)
        .StaticFunction("RotationTo", &F::RotationTo)
        .StaticFunction("LocalRotationTo", &F::LocalRotationTo)
        .StaticFunction("ColorTo", bind::Overload<F::ValueTween<Color>(SpriteRenderer&, const Color&, float)>(&F::ColorTo))
        .StaticFunction("ColorTo", bind::Overload<F::ValueTween<Color>(Material&, const Color&, float, const std::string&)>(&F::ColorTo))
        .StaticFunction("ColorTo", bind::Overload<F::ValueTween<Color>(Image&, const Color&, float)>(&F::ColorTo))
        .StaticFunction("ColorTo", bind::Overload<F::ValueTween<Color>(Light2D&, const Color&, float)>(&F::ColorTo))
        .StaticFunction("ColorTo", bind::Overload<F::ValueTween<Color>(Text&, const Color&, float)>(&F::ColorTo))
        .StaticFunction("AlphaTo", bind::Overload<F::ValueTween<float>(SpriteRenderer&, float, float)>(&F::AlphaTo))
        .StaticFunction("AlphaTo", bind::Overload<F::ValueTween<float>(Material&, float, float, const std::string&)>(&F::AlphaTo))
        .StaticFunction("AlphaTo", bind::Overload<F::ValueTween<float>(GroupAlpha&, float, float)>(&F::AlphaTo))
        .StaticFunction("AlphaTo", bind::Overload<F::ValueTween<float>(Image&, float, float)>(&F::AlphaTo))
        .StaticFunction("AlphaTo", bind::Overload<F::ValueTween<float>(Text&, float, float)>(&F::AlphaTo))
        .StaticFunction("FloatTo", &F::FloatTo)
        .StaticFunction("Vector4To", &F::Vector4To)
        .StaticFunction("TextureOffsetTo", &F::TextureOffsetTo)
        .StaticFunction("TextureScaleTo", &F::TextureScaleTo)
        .StaticFunction("VolumeTo", &F::VolumeTo)
        .StaticFunction("PitchTo", &F::PitchTo)
        .StaticFunction("PanStereoTo", &F::PanStereoTo)
        .StaticFunction("FieldOfViewTo", &F::FieldOfViewTo)
        .StaticFunction("OrthographicSizeTo", &F::OrthographicSizeTo)
        .StaticFunction("BackgroundColorTo", &F::BackgroundColorTo)
        .StaticFunction("RectTo", &F::RectTo)
        .StaticFunction("PixelRectTo", &F::PixelRectTo)
        .StaticFunction("FillAmountTo", &F::FillAmountTo)
        .StaticFunction("AnchoredPositionTo", &F::AnchoredPositionTo)
        .StaticFunction("AnchoredPosition3DTo", &F::AnchoredPosition3DTo)
        .StaticFunction("SizeDeltaTo", &F::SizeDeltaTo)
        .StaticFunction("NormalizedPositionTo", &F::NormalizedPositionTo)
        .StaticFunction("IntensityTo", &F::IntensityTo)
        .StaticFunction("RangeTo", &F::RangeTo)
        .StaticFunction("SpotAngleTo", &F::SpotAngleTo)
        .StaticFunction("PathTo", &F::PathTo)
        .StaticFunction("PathNodesTo", &F::PathNodesTo);

    // A raw function reads its arguments from the Lua stack and pushes its own result. That suits
    // CreateInstance, whose result type depends on the text of its first argument and so cannot be
    // written as one C++ return type.
    host.Class<Array>("Array").RawStaticFunction("CreateInstance", &bind::Guarded<createInstance>);
    // What the binding registered, for scripts that check the surface (the contract suite).
    host.Class<SurfaceInfo>("Surface").RawStaticFunction("Members", &bind::Guarded<bind::Members>);
}

}  // namespace tavimoor::surface
