#pragma once
// The binding helpers: every check and push between C++ values and the Lua stack, in one place.
//
// Errors. A Lua error is a longjmp. If it unwinds through C++ frames, their destructors are skipped:
// a std::string, a std::shared_ptr or a lock alive in such a frame leaks or stays held, and a C++
// exception thrown across a C frame (Lua is built as C) is undefined. So the rule is:
//   * code between a Lua entry point and its return throws C++ exceptions, never calls lua_error;
//   * every C function the library hands to Lua that runs C++ code which may throw runs its body
//     inside Guarded(), which catches the exception, lets the C++ frames unwind normally, and only
//     then raises the Lua error with e.what() as its message (a plain string: no position prefix);
//   * inside a body, only Lua API calls that cannot raise are used (raw access, pushes, type
//     checks); the one exception is an out-of-memory error from an allocation, after which the
//     state is not expected to be usable anyway.
// Callbacks go the other way (Lua function called from C++): they run under lua_pcall and turn a
// Lua error into std::runtime_error, so no longjmp ever crosses C++ frames in either direction.
//
// Representations (what scripts see):
//   numbers, booleans, strings       Lua numbers (integers stay integers), booleans, strings;
//                                    std::vector<uint8_t> travels as a Lua string (bytes)
//   enumerations                     Lua integers, so `v == Host.X.eY.Member` is plain equality
//   value types (IsValueType<T>)     a userdata holding a copy; changing it never reaches the host
//   class objects                    a userdata sharing ownership (std::shared_ptr); the same object
//                                    pushed twice yields the same userdata while scripts hold it
//   std::vector / std::map           a host object: a[i] from 0, #a, .Length/.Count, pairs (Container.h)
//   std::function                    a Lua function (Callback.h)
// Threads: everything here runs on the thread that owns the Lua state; the one exception is that
// a C++ copy of a Lua value (LuaRef, a callback) may be dropped on any thread.
#include "platform/core/InvalidValue.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "script/bind/Types.h"

#include <lua.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tavimoor::bind {

// ---- Entry points and errors ----------------------------------------------------------------------

// Runs body(L); a C++ exception it throws becomes a Lua error carrying e.what(), raised after the
// C++ frames are gone. Wrap every lua_CFunction that calls C++ code that may throw.
template <lua_CFunction Body>
int Guarded(lua_State* L);

// Same, for a body chosen at run time.
int CallGuarded(lua_State* L, lua_CFunction body);

// "invalid arguments to <fullName>!" / "invalid arguments to <type> constructor!".
std::string InvalidArgumentsMessage(const Method& method);

// Lua's name for the type of the value at idx ("nil", "number", ...), or the host type's full name.
std::string TypeNameAt(lua_State* L, int idx);

// ---- State ------------------------------------------------------------------------------------------

// The library's data of L, created on first use (Module does it). Works from any coroutine of L.
BindState& OpenState(lua_State* L);

// The library's data of L; throws std::logic_error when no Module was ever created on L.
BindState& GetState(lua_State* L);

// Per-frame maintenance: releases registry references dropped by C++ callbacks on other threads
// and, in frames that made handles or released references, runs one incremental GC step, so
// userdata scripts dropped release their host objects soon. Cheap when nothing is pending.
void Maintain(lua_State* L);
// Maintain's work, whether or not anything is pending.
void MaintainNow(BindState& state);
// The same for a state found once with FindState: a per-frame caller saves the registry lookup,
// and a frame with nothing to do costs two loads.
inline void Maintain(BindState& state) {
    if (state.newHandles != 0 || state.life->hasPending.load(std::memory_order_acquire)) MaintainNow(state);
}
// The library's data of L, or nullptr when no Module was ever created on L.
BindState* FindState(lua_State* L);

// True for nil/none and for a handle whose engine object has been destroyed (what Helper.IsNull
// answers). Anything else, including non-host values, is not null.
bool IsNullObject(lua_State* L, int idx);

// ---- Stack-balance guard ----------------------------------------------------------------------------

// Asserts on scope exit that the stack holds exactly `results` more values than on entry. The
// check is skipped while an exception unwinds (the stack is then reset by the caller anyway).
class StackGuard {
public:
    StackGuard(lua_State* L, int results);
    ~StackGuard();
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    lua_State* L_;
    int expected_;
    int exceptions_;
};

// In bindings: TAVIMOOR_STACK_CHECK(L, 1); at the top of a function that leaves one value.
// Compiled out in release builds.
#ifndef NDEBUG
#define TAVIMOOR_STACK_CHECK_CAT2(a, b) a##b
#define TAVIMOOR_STACK_CHECK_CAT(a, b) TAVIMOOR_STACK_CHECK_CAT2(a, b)
#define TAVIMOOR_STACK_CHECK(L, n) \
    ::tavimoor::bind::StackGuard TAVIMOOR_STACK_CHECK_CAT(stackGuard_, __LINE__)((L), (n))
#else
#define TAVIMOOR_STACK_CHECK(L, n) ((void)0)
#endif

// ---- Boxes (userdata the library made) ---------------------------------------------------------------

// The box at idx, or nullptr when the value is not a host value made by this library.
inline Box* ToBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) < sizeof(Box)) return nullptr;
    auto* box = static_cast<Box*>(lua_touserdata(L, idx));
    return box->magic == kBoxMagic ? box : nullptr;
}

namespace detail {
void* CastSlow(const TypeInfo* from, void* ptr, TypeKey to);
TypeInfo& TypeForKey(lua_State* L, TypeKey key, void (*init)(lua_State*, TypeInfo&));
bool PushCached(lua_State* L, void* identity, TypeKey want);
void PushNewHandle(lua_State* L, TypeInfo& type, void* ptr, platform::Object* object, void* identity,
                   const std::type_info* staticType, const std::type_info* dynamicType,
                   std::shared_ptr<void> owner, bool cache = true);
void SetMetatable(lua_State* L, const TypeInfo& type);  // on the value at the top
void InitClassType(lua_State* L, TypeInfo& type);
void DestroyHandle(void* box);
std::string DemangledName(const std::type_info& id);
// Registration on first use (Module::Lazily): registers what waits for the type, or for the
// polymorphic class `id` (answers whether anything ran), or for the root of a full name.
void RegisterLazyType(lua_State* L, TypeInfo& type);
bool RegisterLazyTypeId(lua_State* L, BindState& state, const std::type_info& id);
void RegisterLazyName(lua_State* L, std::string_view fullName);
bool IsLazyKey(const BindState& state, TypeKey key);
[[noreturn]] void ThrowBadArgument(lua_State* L, int idx, const std::string& expected);
int CallMethod(lua_State* L);  // the dispatch loop over a Method's candidates (upvalue 1)
int CallMethodOf(lua_State* L, const Method& m);
void CheckSelfAlive(lua_State* L, const Method& m, int nargs);  // throws for a destroyed self
[[noreturn]] void ThrowInvalidArguments(const Method& m);

template <class T>
void DestroyValue(void* box) {
    static_cast<ValueBox<T>*>(box)->~ValueBox<T>();
}
template <class>
inline constexpr bool kAlwaysFalse = false;
}  // namespace detail

// The object in box as a T*, following registered base classes; nullptr when it is no T.
inline void* CastBox(const Box* box, TypeKey to) {
    return box->type->key == to ? box->ptr : detail::CastSlow(box->type, box->ptr, to);
}

// ---- Value types ---------------------------------------------------------------------------------

// Types copied by value into their userdata. Declare more with TAVIMOOR_BIND_VALUE_TYPE(T) at
// namespace scope, before any binding that uses T, and register them with Module::Value<T>.
template <class T>
struct IsValueType : std::false_type {};
#define TAVIMOOR_BIND_VALUE_TYPE(T) \
    template <>                     \
    struct tavimoor::bind::IsValueType<T> : std::true_type {}

template <> struct IsValueType<platform::Vector2> : std::true_type {};
template <> struct IsValueType<platform::Vector3> : std::true_type {};
template <> struct IsValueType<platform::Vector3Int> : std::true_type {};
template <> struct IsValueType<platform::Vector4> : std::true_type {};
template <> struct IsValueType<platform::Color> : std::true_type {};
template <> struct IsValueType<platform::Quaternion> : std::true_type {};
template <> struct IsValueType<platform::Rect> : std::true_type {};
template <> struct IsValueType<platform::Bounds> : std::true_type {};
template <> struct IsValueType<platform::Ray> : std::true_type {};
template <> struct IsValueType<platform::Ray2D> : std::true_type {};

// ---- Per-type data ---------------------------------------------------------------------------------

template <class T>
void InitType(lua_State* L, TypeInfo& type);

// The library's record of T in L, created (unregistered, with an empty member list) on first use,
// so a binding may mention a type before the type itself is registered.
template <class T>
TypeInfo& TypeFor(lua_State* L) {
    return detail::TypeForKey(L, KeyOf<T>(), &InitType<T>);
}

// ---- Conversions ------------------------------------------------------------------------------------
// Convert<T> is the one place that knows how T crosses:
//   Is(L, idx)   does the Lua value match a parameter of type T? (type checks only)
//   To(L, idx)   the C++ value; only called after Is answered true
//   Push(L, v)   pushes exactly one value
// The primary template handles host classes (reference semantics through handles); the
// specializations below handle everything else.

struct ObjectConvertTag {};

template <class T, class Enable = void>
struct Convert;

// The object at idx as a T* (following bases), or nullptr.
template <class T>
T* ToObject(lua_State* L, int idx) {
    Box* box = ToBox(L, idx);
    return box ? static_cast<T*>(CastBox(box, KeyOf<std::remove_cv_t<T>>())) : nullptr;
}

namespace detail {
template <class T>
void PushSharedImpl(lua_State* L, const std::shared_ptr<T>& p, bool cache);
}

// The complete-object address: the key of the identity cache.
template <class T>
void* IdentityOf(T* p) {
    if constexpr (std::is_polymorphic_v<T>) {
        return const_cast<void*>(dynamic_cast<const volatile void*>(p));
    } else {
        return const_cast<void*>(static_cast<const volatile void*>(p));
    }
}

// Pushes the handle of an object owned through shared_ptr (nil for an empty pointer). Pushes the
// cached userdata when scripts still hold one for this object. A polymorphic object whose
// dynamic type is registered gets that type's members.
template <class T>
void PushShared(lua_State* L, const std::shared_ptr<T>& p) {
    detail::PushSharedImpl(L, p, true);
}

namespace detail {
// cache = false for a handle to a member of another object: the member may share the object's
// address (a first member), and must not evict the object's own entry from the identity cache.
template <class T>
void PushSharedImpl(lua_State* L, const std::shared_ptr<T>& p, bool cache) {
    using U = std::remove_cv_t<T>;
    if (!p) {
        lua_pushnil(L);
        return;
    }
    U* raw = const_cast<U*>(p.get());
    void* identity = IdentityOf(raw);
    if (cache && PushCached(L, identity, KeyOf<U>())) return;
    platform::Object* object = nullptr;
    if constexpr (std::is_base_of_v<platform::Object, U>) object = raw;
    const std::type_info* dynamicType = nullptr;
    if constexpr (std::is_polymorphic_v<U>) dynamicType = &typeid(*raw);
    PushNewHandle(L, TypeFor<U>(L), raw, object, identity, &typeid(U), dynamicType, std::shared_ptr<void>(p, raw),
                  cache);
}
}  // namespace detail

// Pushes the handle of an object reached by pointer or reference. The object must be owned through
// std::shared_ptr and expose shared_from_this (every platform::Object does); otherwise the push
// throws std::bad_weak_ptr. A cached handle is found without touching the reference count.
template <class T>
void PushRaw(lua_State* L, T* p) {
    using U = std::remove_cv_t<T>;
    if (!p) {
        lua_pushnil(L);
        return;
    }
    U* raw = const_cast<U*>(p);
    if (detail::PushCached(L, IdentityOf(raw), KeyOf<U>())) return;
    if constexpr (requires { raw->shared_from_this(); }) {
        PushShared(L, std::shared_ptr<U>(raw->shared_from_this(), raw));
    } else {
        static_assert(detail::kAlwaysFalse<T>,
                      "objects cross by pointer or reference only when owned through "
                      "enable_shared_from_this; return a std::shared_ptr or a copy instead");
    }
}

// Host classes: T by value is copied into a new shared host object; parameters get a copy.
template <class T, class Enable>
struct Convert : ObjectConvertTag {
    static_assert(std::is_class_v<T>, "this type cannot cross into Lua");
    static bool Is(lua_State* L, int idx) { return ToObject<T>(L, idx) != nullptr; }
    static T To(lua_State* L, int idx) { return *ToObject<T>(L, idx); }
    static void Push(lua_State* L, const T& v) { PushShared(L, std::make_shared<T>(v)); }
};

// True for host classes (the primary template).
template <class T>
inline constexpr bool kIsObjectClass = std::is_base_of_v<ObjectConvertTag, Convert<T>>;

template <>
struct Convert<bool> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
    static bool To(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
};

// An integer: a Lua integer, or a float with an integral value; out of T's range does not match.
template <class T>
bool ToIntegerIn(lua_State* L, int idx, lua_Integer& out) {
    if (lua_type(L, idx) != LUA_TNUMBER) return false;
    int ok = 0;
    out = lua_tointegerx(L, idx, &ok);
    if (!ok) return false;
    if constexpr (std::is_signed_v<T>) {
        if constexpr (sizeof(T) < sizeof(lua_Integer)) {
            return out >= std::numeric_limits<T>::min() && out <= std::numeric_limits<T>::max();
        }
        return true;
    } else {
        if (out < 0) return false;
        if constexpr (sizeof(T) < sizeof(lua_Integer)) {
            return static_cast<uint64_t>(out) <= std::numeric_limits<T>::max();
        }
        return true;
    }
}

template <class T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Is(lua_State* L, int idx) {
        lua_Integer v;
        return ToIntegerIn<T>(L, idx, v);
    }
    static T To(lua_State* L, int idx) { return static_cast<T>(lua_tointegerx(L, idx, nullptr)); }
    static void Push(lua_State* L, T v) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(lua_Integer)) {
            if (v > static_cast<uint64_t>(std::numeric_limits<lua_Integer>::max())) {
                lua_pushnumber(L, static_cast<lua_Number>(v));
                return;
            }
        }
        lua_pushinteger(L, static_cast<lua_Integer>(v));
    }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static T To(lua_State* L, int idx) { return static_cast<T>(lua_tonumber(L, idx)); }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

// Enumerations cross as integers; a number within the underlying type's range matches.
template <class T>
struct Convert<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Under = std::underlying_type_t<T>;
    static bool Is(lua_State* L, int idx) { return Convert<Under>::Is(L, idx); }
    static T To(lua_State* L, int idx) { return static_cast<T>(Convert<Under>::To(L, idx)); }
    static void Push(lua_State* L, T v) { Convert<Under>::Push(L, static_cast<Under>(v)); }
};

template <>
struct Convert<std::string> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::string To(lua_State* L, int idx) {
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return std::string(s, n);
    }
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

// Valid while the Lua string stays on the stack, i.e. for the duration of the call.
template <>
struct Convert<std::string_view> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::string_view To(lua_State* L, int idx) {
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return {s, n};
    }
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Convert<const char*> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static const char* To(lua_State* L, int idx) { return lua_tostring(L, idx); }
    static void Push(lua_State* L, const char* v) { v ? (void)lua_pushstring(L, v) : lua_pushnil(L); }
};

// Bytes cross as Lua strings.
template <class B>
struct Convert<std::vector<B>, std::enable_if_t<std::is_same_v<B, uint8_t> || std::is_same_v<B, std::byte>>> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::vector<B> To(lua_State* L, int idx) {
        size_t n = 0;
        auto* s = reinterpret_cast<const B*>(lua_tolstring(L, idx, &n));
        return std::vector<B>(s, s + n);
    }
    static void Push(lua_State* L, const std::vector<B>& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
};

template <>
struct Convert<std::nullptr_t> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNIL; }
    static std::nullptr_t To(lua_State*, int) { return nullptr; }
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

// Optional parameters: nil or an absent trailing argument gives std::nullopt.
template <class T>
struct Convert<std::optional<T>> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) <= LUA_TNIL || Convert<T>::Is(L, idx); }
    static std::optional<T> To(lua_State* L, int idx) {
        if (lua_type(L, idx) <= LUA_TNIL) return std::nullopt;
        return Convert<T>::To(L, idx);
    }
    static void Push(lua_State* L, const std::optional<T>& v) {
        v ? Convert<T>::Push(L, *v) : lua_pushnil(L);
    }
};

// Value types: an exact match of the type (no conversion between value types).
template <class T>
void PushValue(lua_State* L, const T& v) {
    TAVIMOOR_STACK_CHECK(L, 1);
    TypeInfo& type = TypeFor<T>(L);
    if (type.lazy) detail::RegisterLazyType(L, type);
    auto* box = static_cast<ValueBox<T>*>(lua_newuserdata(L, sizeof(ValueBox<T>)));
    new (box) ValueBox<T>{{kBoxMagic, &type, nullptr, nullptr, nullptr}, v};
    box->ptr = &box->value;
    detail::SetMetatable(L, type);
}

template <class T>
struct Convert<T, std::enable_if_t<IsValueType<T>::value>> {
    static bool Is(lua_State* L, int idx) {
        Box* box = ToBox(L, idx);
        return box && box->type->key == KeyOf<T>();
    }
    static T To(lua_State* L, int idx) { return *static_cast<T*>(ToBox(L, idx)->ptr); }
    static void Push(lua_State* L, const T& v) { PushValue(L, v); }
};

// Objects by shared ownership; nil matches and gives an empty pointer.
template <class T>
struct Convert<std::shared_ptr<T>> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNIL || ToObject<T>(L, idx); }
    static std::shared_ptr<T> To(lua_State* L, int idx) {
        Box* box = ToBox(L, idx);
        if (!box) return {};
        auto* ptr = static_cast<T*>(CastBox(box, KeyOf<std::remove_cv_t<T>>()));
        return std::shared_ptr<T>(static_cast<HandleBox*>(box)->owner, ptr);
    }
    static void Push(lua_State* L, const std::shared_ptr<T>& v) { PushShared(L, v); }
};

template <class T>
struct Convert<platform::Ref<T>> {
    static bool Is(lua_State* L, int idx) { return Convert<std::shared_ptr<T>>::Is(L, idx); }
    static platform::Ref<T> To(lua_State* L, int idx) { return Convert<std::shared_ptr<T>>::To(L, idx); }
    static void Push(lua_State* L, const platform::Ref<T>& v) { PushShared(L, v.shared()); }
};

// Object pointers; nil matches and gives nullptr. The pointee stays owned by its shared owners.
template <class T>
struct Convert<T*, std::enable_if_t<std::is_class_v<T>>> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNIL || ToObject<T>(L, idx); }
    static T* To(lua_State* L, int idx) { return ToObject<T>(L, idx); }
    static void Push(lua_State* L, T* v) { PushRaw(L, v); }
};

// ---- Parameters and results ---------------------------------------------------------------------------

// How a parameter of declared type P is checked and converted: a reference to a host class refers
// to the object itself; everything else goes through Convert of the plain type.
template <class P>
struct Param {
    using D = std::remove_cvref_t<P>;
    static constexpr bool kRef = std::is_lvalue_reference_v<P> && kIsObjectClass<D>;
    static bool Is(lua_State* L, int idx) { return Convert<D>::Is(L, idx); }
    static decltype(auto) To(lua_State* L, int idx) {
        if constexpr (kRef) {
            return static_cast<P>(*ToObject<D>(L, idx));
        } else {
            return Convert<D>::To(L, idx);
        }
    }
};

// Pushes a result of declared type R. A reference to a host class owned through
// enable_shared_from_this pushes the object's handle; any other host class is copied.
template <class R, class V>
void PushResult(lua_State* L, V&& v) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_lvalue_reference_v<R> && kIsObjectClass<D> &&
                  requires(D* p) { p->shared_from_this(); }) {
        PushRaw(L, &v);
    } else {
        Convert<D>::Push(L, std::forward<V>(v));
    }
}

// ---- Helpers for hand-written bindings ---------------------------------------------------------------

// Pushes v as its Convert specialization says.
template <class T>
void Push(lua_State* L, const T& v) {
    Convert<std::remove_cvref_t<T>>::Push(L, v);
}
inline void Push(lua_State* L, const char* v) { Convert<const char*>::Push(L, v); }

// ---- Numbers into the engine -------------------------------------------------------------------------
// What the finite-number rule (FiniteNumbers, Module.h) looks at. Finite<T>::kHas: T carries
// floating-point numbers (a float or double, a value type made of floats, an optional or a vector
// of them). Finite<T>::Why(v): empty when every number in v is finite and within
// ±platform::kMaxMagnitude, else why the first that is not is refused.

inline std::array<float, 2> NumbersOf(const platform::Vector2& v) { return {v.x, v.y}; }
inline std::array<float, 3> NumbersOf(const platform::Vector3& v) { return {v.x, v.y, v.z}; }
inline std::array<float, 4> NumbersOf(const platform::Vector4& v) { return {v.x, v.y, v.z, v.w}; }
inline std::array<float, 4> NumbersOf(const platform::Color& c) { return {c.r, c.g, c.b, c.a}; }
inline std::array<float, 4> NumbersOf(const platform::Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline std::array<float, 4> NumbersOf(const platform::Rect& r) { return {r.x, r.y, r.width, r.height}; }
inline std::array<float, 6> NumbersOf(const platform::Bounds& b) {
    return {b.center.x, b.center.y, b.center.z, b.extents.x, b.extents.y, b.extents.z};
}
inline std::array<float, 6> NumbersOf(const platform::Ray& r) {
    return {r.origin.x, r.origin.y, r.origin.z, r.direction.x, r.direction.y, r.direction.z};
}
inline std::array<float, 4> NumbersOf(const platform::Ray2D& r) {
    return {r.origin.x, r.origin.y, r.direction.x, r.direction.y};
}

template <class T, class = void>
struct Finite {
    static constexpr bool kHas = false;
};
template <class T>
struct Finite<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr bool kHas = true;
    static std::string Why(T v) { return platform::WhyNotSane(v); }
};
template <class T>
struct Finite<T, std::void_t<decltype(NumbersOf(std::declval<const T&>()))>> {
    static constexpr bool kHas = true;
    static std::string Why(const T& v) {
        for (float n : NumbersOf(v)) {
            if (std::string why = platform::WhyNotSane(n); !why.empty()) return why;
        }
        return {};
    }
};
template <class T>
struct Finite<std::optional<T>, std::enable_if_t<Finite<T>::kHas>> {
    static constexpr bool kHas = true;
    static std::string Why(const std::optional<T>& v) { return v ? Finite<T>::Why(*v) : std::string(); }
};
template <class E>
struct Finite<std::vector<E>, std::enable_if_t<Finite<E>::kHas>> {
    static constexpr bool kHas = true;
    static std::string Why(const std::vector<E>& v) {
        for (const E& e : v) {
            if (std::string why = Finite<E>::Why(e); !why.empty()) return why;
        }
        return {};
    }
};

// Throws platform's "invalid value for <what>: ..." when the value at idx, as a parameter of
// type P, holds a refused number. Only called once Param<P>::Is answered true.
template <class P>
void CheckFinite(lua_State* L, int idx, const std::string& what) {
    using D = std::remove_cvref_t<P>;
    if constexpr (Finite<D>::kHas) {
        if (std::string why = Finite<D>::Why(Convert<D>::To(L, idx)); !why.empty()) platform::ThrowInvalidValue(what, why);
    }
}

// Does the value at idx match a parameter of type T?
template <class T>
bool Is(lua_State* L, int idx) {
    return Param<T>::Is(L, idx);
}

// What a parameter of type T expects, for messages: "integer", "string", or the C++ type's name.
template <class T>
std::string ExpectedName() {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        return "boolean";
    } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
        return "integer";
    } else if constexpr (std::is_floating_point_v<D>) {
        return "number";
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view> ||
                         std::is_same_v<D, const char*>) {
        return "string";
    } else {
        return detail::DemangledName(typeid(D));
    }
}

// The value at idx as T; throws std::runtime_error("bad argument #idx (... expected, got ...)")
// when it does not match. Use inside Guarded bodies.
template <class T>
decltype(auto) Check(lua_State* L, int idx) {
    if (!Param<T>::Is(L, idx)) detail::ThrowBadArgument(L, idx, ExpectedName<T>());
    return Param<T>::To(L, idx);
}

// ---- Definitions -----------------------------------------------------------------------------------

template <lua_CFunction Body>
int Guarded(lua_State* L) {
    {
        std::string message;  // must be destroyed before lua_error jumps away
        try {
            return Body(L);
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            message = "unknown C++ exception";
        }
        lua_pushlstring(L, message.data(), message.size());
    }
    return lua_error(L);
}

}  // namespace tavimoor::bind

#include "script/bind/Callback.h"
#include "script/bind/Container.h"

namespace tavimoor::bind {

template <class T>
void InitType(lua_State* L, TypeInfo& type) {
    if constexpr (IsContainer<T>::value) {
        ContainerOps<T>::Init(L, type);
        return;
    } else if constexpr (IsValueType<T>::value) {
        type.destroy = &detail::DestroyValue<T>;
    } else {
        type.destroy = &detail::DestroyHandle;
    }
    type.name = detail::DemangledName(typeid(T));  // until the type is registered under Host
    detail::InitClassType(L, type);
}

}  // namespace tavimoor::bind
