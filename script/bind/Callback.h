#pragma once
// Lua values held by C++: LuaRef (any value), Table, and Lua functions adapted to std::function.
// Included by Runtime.h; not used on its own.
//
// A held value is a registry reference owned by a RegistryRef shared by every copy of the C++
// object. The reference is released when the last copy goes away: at once on the state's thread,
// otherwise at the next Maintain. After the state closed, nothing touches it: a callback called
// then throws std::runtime_error, a LuaRef pushes nil.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

namespace tavimoor::bind {

class RegistryRef {
public:
    // Takes a reference to the value at idx (which stays on the stack).
    RegistryRef(lua_State* L, int idx);
    ~RegistryRef();
    RegistryRef(const RegistryRef&) = delete;
    RegistryRef& operator=(const RegistryRef&) = delete;

    // The state's main thread, or nullptr once the state is closed.
    lua_State* state() const { return life_->open ? life_->L : nullptr; }
    // Pushes the value onto L (a thread of the same state); false (and nothing pushed) when closed.
    bool PushOn(lua_State* L) const;
    bool SameState(lua_State* L) const;

private:
    std::shared_ptr<StateLife> life_;
    int ref_ = LUA_NOREF;
};

// Any Lua value kept alive by C++. Empty (and pushed as nil) when made from nil.
class LuaRef {
public:
    LuaRef() = default;
    LuaRef(lua_State* L, int idx);
    explicit operator bool() const { return ref_ != nullptr; }
    // Pushes the value, or nil when empty or when the state has closed.
    void Push(lua_State* L) const;
    lua_State* state() const { return ref_ ? ref_->state() : nullptr; }

private:
    std::shared_ptr<RegistryRef> ref_;
};

// A LuaRef that only accepts tables as a parameter.
class Table : public LuaRef {
public:
    using LuaRef::LuaRef;
};

template <>
struct Convert<LuaRef> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) != LUA_TNONE; }
    static LuaRef To(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNIL ? LuaRef() : LuaRef(L, idx); }
    static void Push(lua_State* L, const LuaRef& v) { v.Push(L); }
};

template <>
struct Convert<Table> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static Table To(lua_State* L, int idx) { return Table(L, idx); }
    static void Push(lua_State* L, const Table& v) { v.Push(L); }
};

namespace detail {
// Calls the function below the nargs arguments on top of L with one or no result (results = 0/1);
// on a Lua error pops everything pushed since `base` and throws std::runtime_error(message).
void ProtectedCall(lua_State* L, int base, int nargs, int results);
[[noreturn]] void ThrowBadResult(lua_State* L, int base, const std::string& expected);
}  // namespace detail

// The C++ side of a Lua function: calls it with the arguments converted by Convert.
template <class R, class... A>
class LuaCallback {
public:
    explicit LuaCallback(std::shared_ptr<RegistryRef> fn) : fn_(std::move(fn)) {}

    R operator()(A... args) const {
        lua_State* L = fn_->state();
        if (!L) throw std::runtime_error("Lua callback called after its Lua state was closed");
        TAVIMOOR_STACK_CHECK(L, 0);
        int base = lua_gettop(L);
        fn_->PushOn(L);
        try {
            (PushResult<A>(L, args), ...);  // a reference to an engine object pushes its handle
        } catch (...) {
            lua_settop(L, base);
            throw;
        }
        constexpr int kResults = std::is_void_v<R> ? 0 : 1;
        detail::ProtectedCall(L, base, sizeof...(A), kResults);
        if constexpr (!std::is_void_v<R>) {
            using D = std::remove_cvref_t<R>;
            if (!Convert<D>::Is(L, -1)) detail::ThrowBadResult(L, base, ExpectedName<D>());
            D result = Convert<D>::To(L, -1);
            lua_settop(L, base);
            return result;
        }
    }

    const RegistryRef& function() const { return *fn_; }

private:
    std::shared_ptr<RegistryRef> fn_;
};

namespace detail {
void PushFunctionBoxMeta(lua_State* L, TypeKey key, lua_CFunction gc);

template <class F>
int CollectFunctionBox(lua_State* L) {
    static_cast<F*>(lua_touserdata(L, 1))->~F();
    return 0;
}

// Calls a std::function that the host handed to Lua (upvalue 1: the boxed std::function).
template <class R, class... A>
int CallStdFunction(lua_State* L) {
    using F = std::function<R(A...)>;
    const F& f = *static_cast<F*>(lua_touserdata(L, lua_upvalueindex(1)));
    constexpr int n = sizeof...(A);
    return [&]<size_t... I>(std::index_sequence<I...>) -> int {
        if (lua_gettop(L) > n || !(Param<A>::Is(L, int(I) + 1) && ...)) {
            throw std::runtime_error("invalid arguments to host callback!");
        }
        if constexpr (std::is_void_v<R>) {
            f(Param<A>::To(L, int(I) + 1)...);
            return 0;
        } else {
            PushResult<R>(L, f(Param<A>::To(L, int(I) + 1)...));
            return 1;
        }
    }(std::index_sequence_for<A...>{});
}
}  // namespace detail

// A std::function parameter accepts a Lua function, or nil for an empty std::function.
// Pushing gives back the original Lua function when the std::function came from Lua.
template <class R, class... A>
struct Convert<std::function<R(A...)>> {
    using F = std::function<R(A...)>;
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TFUNCTION || t == LUA_TNIL;
    }
    static F To(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TNIL) return {};
        return LuaCallback<R, A...>(std::make_shared<RegistryRef>(L, idx));
    }
    static void Push(lua_State* L, const F& f) {
        if (!f) {
            lua_pushnil(L);
            return;
        }
        if (auto* cb = f.template target<LuaCallback<R, A...>>(); cb && cb->function().SameState(L)) {
            cb->function().PushOn(L);
            return;
        }
        void* mem = lua_newuserdata(L, sizeof(F));
        new (mem) F(f);
        detail::PushFunctionBoxMeta(L, KeyOf<F>(), &detail::CollectFunctionBox<F>);
        lua_setmetatable(L, -2);
        lua_pushcclosure(L, &Guarded<&detail::CallStdFunction<R, A...>>, 1);
    }
};

}  // namespace tavimoor::bind
