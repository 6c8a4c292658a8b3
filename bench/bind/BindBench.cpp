// Calls from Lua through the binding library against hand-written lua_CFunctions doing the same
// conversions, in the same run. Both sides run the same Lua loop of kCalls calls per iteration.
//   static_call:     Helper.Parse("42")            string -> int32, a static function
//   property_chain:  GameMain.Instance.OpenBGM     static property returning an object, then an
//                                                  instance property returning a bool
//   reflective_call: k:Add(1) on a type registered with Reflect (members found by name on every
//                    use) against the same member of the same kind of type registered with Class
//                    (the generated path), both through the binding library
// The hand-written property chain keeps object identity the cheapest way a binding can: a
// registry lookup keyed by the object's address (a binding that hands out a fresh userdata per
// access would be slower, and == would not work on it).
#include "script/bind/Module.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>

namespace {

using namespace tavimoor;

constexpr int kCalls = 1000;

struct Helper {
    [[gnu::noinline]] static int32_t Parse(const std::string& s) {
        int32_t v = 0;
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
    }
};

class GameMain : public platform::Object {
public:
    GameMain() : Object("GameMain") {}
    [[gnu::noinline]] static GameMain* GetInstance() { return instance.get(); }
    [[gnu::noinline]] bool GetOpenBGM() const { return openBGM; }
    void SetOpenBGM(bool v) { openBGM = v; }

    static inline std::shared_ptr<GameMain> instance;

private:
    bool openBGM = true;
};

// ---- Hand-written baseline ----------------------------------------------------------------------

int BaselineParse(lua_State* L) {
    size_t n = 0;
    const char* s = luaL_checklstring(L, 1, &n);
    lua_pushinteger(L, Helper::Parse(std::string(s, n)));
    return 1;
}

int BaselineGameMainIndex(lua_State* L) {
    const char* key = lua_tostring(L, 2);
    if (key && std::strcmp(key, "OpenBGM") == 0) {
        auto* self = *static_cast<GameMain**>(luaL_checkudata(L, 1, "BaselineGameMain"));
        lua_pushboolean(L, self->GetOpenBGM());
        return 1;
    }
    return 0;
}

int BaselineGameMainStatics(lua_State* L) {
    const char* key = lua_tostring(L, 2);
    if (key && std::strcmp(key, "Instance") == 0) {
        GameMain* p = GameMain::GetInstance();
        if (lua_rawgetp(L, LUA_REGISTRYINDEX, p) == LUA_TUSERDATA) return 1;
        lua_pop(L, 1);
        *static_cast<GameMain**>(lua_newuserdata(L, sizeof(GameMain*))) = p;
        luaL_setmetatable(L, "BaselineGameMain");
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, p);
        return 1;
    }
    return 0;
}

void RegisterBaseline(lua_State* L) {
    lua_newtable(L);
    lua_pushcfunction(L, &BaselineParse);
    lua_setfield(L, -2, "Parse");
    lua_setglobal(L, "BaselineHelper");

    luaL_newmetatable(L, "BaselineGameMain");
    lua_pushcfunction(L, &BaselineGameMainIndex);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, &BaselineGameMainStatics);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "BaselineGameMain");
}

// Two copies of one small class, one registered each way.
template <int N>
struct Counter {
    int value = 0;
    [[gnu::noinline]] int Add(int n) { return value += n; }
};

// ---- Through the binding library ------------------------------------------------------------------

void RegisterHost(lua_State* L) {
    bind::Module host(L);
    host.Class<Helper>("Helper").StaticFunction("Parse", &Helper::Parse);
    host.Class<GameMain>("GameMain")
        .StaticProperty("Instance", &GameMain::GetInstance)
        .Property("OpenBGM", &GameMain::GetOpenBGM, &GameMain::SetOpenBGM);
    host.Class<Counter<0>>("Generated").Constructor<>().Function("Add", &Counter<0>::Add);
    host.Reflect<Counter<1>>("Reflected").Constructor<>().Function("Add", &Counter<1>::Add);
}

class Loop {
public:
    explicit Loop(const std::string& body) : L(luaL_newstate()) {
        luaL_openlibs(L);
        GameMain::instance = std::make_shared<GameMain>();
        RegisterBaseline(L);
        RegisterHost(L);
        std::string code = "local Host = Host; return function() " + body + " end";
        if (luaL_dostring(L, code.c_str()) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
        fn = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~Loop() {
        lua_close(L);
        GameMain::instance.reset();
    }
    void Run() {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
    }

private:
    lua_State* L;
    int fn;
};

// kCalls evaluations of `expr` with T bound to `table`.
std::string LoopOver(const char* table, const char* expr) {
    return "local T = " + std::string(table) + "; local r; for i = 1, " + std::to_string(kCalls) + " do r = " + expr +
           " end; assert(r ~= nil)";
}

void Measure(benchmark::State& state, const char* table, const char* expr) {
    Loop loop(LoopOver(table, expr));
    for (auto _ : state) loop.Run();
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void StaticCallBaseline(benchmark::State& state) { Measure(state, "BaselineHelper", "T.Parse('42')"); }
void StaticCallHost(benchmark::State& state) { Measure(state, "Host.Helper", "T.Parse('42')"); }
void PropertyChainBaseline(benchmark::State& state) { Measure(state, "BaselineGameMain", "T.Instance.OpenBGM"); }
void PropertyChainHost(benchmark::State& state) { Measure(state, "Host.GameMain", "T.Instance.OpenBGM"); }

void ReflectiveCallBaseline(benchmark::State& state) { Measure(state, "Host.Generated()", "T:Add(1)"); }
void ReflectiveCallHost(benchmark::State& state) { Measure(state, "Host.Reflected()", "T:Add(1)"); }

BENCHMARK(StaticCallBaseline)->Name("static_call/baseline");
BENCHMARK(ReflectiveCallBaseline)->Name("reflective_call/baseline");
BENCHMARK(ReflectiveCallHost)->Name("reflective_call/host");
BENCHMARK(StaticCallHost)->Name("static_call/host");
BENCHMARK(PropertyChainBaseline)->Name("property_chain/baseline");
BENCHMARK(PropertyChainHost)->Name("property_chain/host");

}  // namespace

BENCHMARK_MAIN();
