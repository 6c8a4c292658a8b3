#pragma once
// Host containers seen from Lua. Included by Runtime.h; not used on its own.
//
// A std::vector or std::map returned by value (or const reference) is copied into a new shared
// host object, so a script changing it changes its own copy. A std::shared_ptr to one is shared,
// and so is a field registered with Field() on a class held by handle (the handle then refers to
// the member itself and keeps the enclosing object alive): there the host sees what the script
// does. Either way scripts index it as the host does:
//   vector:  a[i] (0-based, read and write), #a, a.Length, a.Count, a:Add(v), a:Clear(), pairs(a)
//   map:     m[key] (nil when absent), m[key] = v (nil removes), #m, m.Count, m:ContainsKey(k),
//            m:TryGetValue(k) -> found, value, m:Remove(k), pairs(m)
// Member names come first: for a map with string keys, m.Count is the size even when "Count" is a
// key; m:TryGetValue("Count") reaches the entry. An index outside 0..n-1 is a Lua error.
// As parameters, containers also accept Lua tables (a sequence t[1..#t] for vectors, all pairs for
// maps) whose elements all match.
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavimoor::bind {

template <class T>
struct IsContainer : std::false_type {};
template <class E>
struct IsContainer<std::vector<E>>
    : std::bool_constant<!std::is_same_v<E, uint8_t> && !std::is_same_v<E, std::byte>> {};
template <class K, class V>
struct IsContainer<std::map<K, V>> : std::true_type {};
template <class K, class V>
struct IsContainer<std::unordered_map<K, V>> : std::true_type {};

template <class C>
struct ContainerOps;

namespace detail {
// Builds the metatable of a container type from its metamethods (__gc and __eq are added).
void InitContainerType(lua_State* L, TypeInfo& type, const char* name, const luaL_Reg* metamethods);
// The container at stack index 1, checked against key; throws when it is something else.
void* SelfContainer(lua_State* L, TypeKey key, const char* name);
// The 0-based index at idx, checked against size; throws "index i out of range (size n)".
size_t CheckIndex(lua_State* L, int idx, size_t size);

// What both kinds of container answer alike, from their Ops (Self, Index, NewIndex, Next): # is
// the size, and pairs walks with Next.
template <class Ops>
int ContainerLen(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(Ops::Self(L).size()));
    return 1;
}
template <class Ops>
int ContainerPairs(lua_State* L) {
    Ops::Self(L);
    lua_pushcfunction(L, &Guarded<&Ops::Next>);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}
// An element stored into the container at stack index 1 that belongs to a type under the
// finite-number rule is held to it (the value at idx has matched E already).
template <class E>
void CheckFiniteElement(lua_State* L, int idx, const char* what) {
    if constexpr (Finite<std::remove_cvref_t<E>>::kHas) {
        if (ToBox(L, 1)->finiteNumbers) CheckFinite<E>(L, idx, what);
    }
}

template <class Ops>
void InitContainer(lua_State* L, TypeInfo& type, const char* name) {
    static const luaL_Reg meta[] = {{"__index", &Guarded<&Ops::Index>},
                                    {"__newindex", &Guarded<&Ops::NewIndex>},
                                    {"__len", &Guarded<&ContainerLen<Ops>>},
                                    {"__pairs", &Guarded<&ContainerPairs<Ops>>},
                                    {nullptr, nullptr}};
    InitContainerType(L, type, name, meta);
}
}  // namespace detail

template <class E>
struct ContainerOps<std::vector<E>> {
    using C = std::vector<E>;
    static C& Self(lua_State* L) { return *static_cast<C*>(detail::SelfContainer(L, KeyOf<C>(), "array")); }

    static int Index(lua_State* L) {
        C& c = Self(L);
        if (lua_type(L, 2) == LUA_TNUMBER) {
            size_t i = detail::CheckIndex(L, 2, c.size());
            PushResult<E>(L, static_cast<const E&>(c[i]));
            return 1;
        }
        if (lua_type(L, 2) != LUA_TSTRING) return 0;
        std::string_view key = lua_tostring(L, 2);
        if (key == "Length" || key == "Count") {
            lua_pushinteger(L, static_cast<lua_Integer>(c.size()));
        } else if (key == "Add") {
            lua_pushcfunction(L, &Guarded<&Add>);
        } else if (key == "Clear") {
            lua_pushcfunction(L, &Guarded<&Clear>);
        } else {
            lua_pushnil(L);
        }
        return 1;
    }
    static int NewIndex(lua_State* L) {
        C& c = Self(L);
        if (lua_type(L, 2) != LUA_TNUMBER) throw std::runtime_error("array index must be a number");
        size_t i = detail::CheckIndex(L, 2, c.size());
        if (!Param<E>::Is(L, 3)) throw std::runtime_error("invalid value for array element!");
        detail::CheckFiniteElement<E>(L, 3, "an array element");
        c[i] = Param<E>::To(L, 3);
        return 0;
    }
    static int Next(lua_State* L) {
        C& c = Self(L);
        lua_Integer i = lua_type(L, 2) == LUA_TNIL ? 0 : lua_tointeger(L, 2) + 1;
        if (i < 0 || static_cast<size_t>(i) >= c.size()) return 0;
        lua_pushinteger(L, i);
        PushResult<E>(L, static_cast<const E&>(c[static_cast<size_t>(i)]));
        return 2;
    }
    static int Add(lua_State* L) {
        C& c = Self(L);
        if (lua_gettop(L) != 2 || !Param<E>::Is(L, 2)) throw std::runtime_error("invalid arguments to array.Add!");
        detail::CheckFiniteElement<E>(L, 2, "an array element");
        c.push_back(Param<E>::To(L, 2));
        return 0;
    }
    static int Clear(lua_State* L) {
        Self(L).clear();
        return 0;
    }
    static void Init(lua_State* L, TypeInfo& type) { detail::InitContainer<ContainerOps>(L, type, "array"); }
};

template <class M>
struct MapOps {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static M& Self(lua_State* L) { return *static_cast<M*>(detail::SelfContainer(L, KeyOf<M>(), "map")); }

    static int Index(lua_State* L) {
        M& m = Self(L);
        if (lua_type(L, 2) == LUA_TSTRING) {
            std::string_view key = lua_tostring(L, 2);
            lua_CFunction member = nullptr;
            if (key == "Count") {
                lua_pushinteger(L, static_cast<lua_Integer>(m.size()));
                return 1;
            }
            if (key == "ContainsKey") member = &Guarded<&ContainsKey>;
            if (key == "TryGetValue") member = &Guarded<&TryGetValue>;
            if (key == "Remove") member = &Guarded<&Remove>;
            if (member) {
                lua_pushcfunction(L, member);
                return 1;
            }
        }
        if (!Param<K>::Is(L, 2)) return 0;
        auto it = m.find(Param<K>::To(L, 2));
        if (it == m.end()) return 0;
        PushResult<V>(L, static_cast<const V&>(it->second));
        return 1;
    }
    static int NewIndex(lua_State* L) {
        M& m = Self(L);
        if (!Param<K>::Is(L, 2)) throw std::runtime_error("invalid key for map!");
        if (lua_type(L, 3) == LUA_TNIL) {
            m.erase(Param<K>::To(L, 2));
            return 0;
        }
        if (!Param<V>::Is(L, 3)) throw std::runtime_error("invalid value for map!");
        detail::CheckFiniteElement<V>(L, 3, "a map value");
        m.insert_or_assign(Param<K>::To(L, 2), Param<V>::To(L, 3));
        return 0;
    }
    // Stateless iteration: next(m, key) finds key and steps past it.
    static int Next(lua_State* L) {
        M& m = Self(L);
        auto it = m.begin();
        if (lua_type(L, 2) != LUA_TNIL) {
            if (!Param<K>::Is(L, 2)) return 0;
            it = m.find(Param<K>::To(L, 2));
            if (it == m.end()) throw std::runtime_error("invalid key to 'next' (map changed while walked?)");
            ++it;
        }
        if (it == m.end()) return 0;
        PushResult<K>(L, it->first);
        PushResult<V>(L, static_cast<const V&>(it->second));
        return 2;
    }
    static int ContainsKey(lua_State* L) {
        M& m = Self(L);
        lua_pushboolean(L, Param<K>::Is(L, 2) && m.find(Param<K>::To(L, 2)) != m.end());
        return 1;
    }
    static int TryGetValue(lua_State* L) {
        M& m = Self(L);
        if (Param<K>::Is(L, 2)) {
            auto it = m.find(Param<K>::To(L, 2));
            if (it != m.end()) {
                lua_pushboolean(L, 1);
                PushResult<V>(L, static_cast<const V&>(it->second));
                return 2;
            }
        }
        lua_pushboolean(L, 0);
        lua_pushnil(L);
        return 2;
    }
    static int Remove(lua_State* L) {
        M& m = Self(L);
        lua_pushboolean(L, Param<K>::Is(L, 2) && m.erase(Param<K>::To(L, 2)) > 0);
        return 1;
    }
    static void Init(lua_State* L, TypeInfo& type) { detail::InitContainer<MapOps>(L, type, "map"); }
};

template <class K, class V>
struct ContainerOps<std::map<K, V>> : MapOps<std::map<K, V>> {};
template <class K, class V>
struct ContainerOps<std::unordered_map<K, V>> : MapOps<std::unordered_map<K, V>> {};

namespace detail {
template <class E>
bool TableMatchesSequence(lua_State* L, int idx) {
    idx = lua_absindex(L, idx);
    lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, idx));
    for (lua_Integer i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, i);
        bool ok = Param<E>::Is(L, -1);
        lua_pop(L, 1);
        if (!ok) return false;
    }
    return true;
}
template <class K, class V>
bool TableMatchesMap(lua_State* L, int idx) {
    idx = lua_absindex(L, idx);
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        bool ok = Param<K>::Is(L, -2) && Param<V>::Is(L, -1);
        lua_pop(L, 1);
        if (!ok) {
            lua_pop(L, 1);
            return false;
        }
    }
    return true;
}
}  // namespace detail

template <class E>
struct Convert<std::vector<E>, std::enable_if_t<IsContainer<std::vector<E>>::value>> {
    using C = std::vector<E>;
    static bool Is(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TTABLE) return detail::TableMatchesSequence<E>(L, idx);
        Box* box = ToBox(L, idx);
        return box && box->type->key == KeyOf<C>();
    }
    static C To(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) return *static_cast<C*>(ToBox(L, idx)->ptr);
        idx = lua_absindex(L, idx);
        C out;
        lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, idx));
        out.reserve(static_cast<size_t>(n));
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            out.push_back(Param<E>::To(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
    static void Push(lua_State* L, const C& v) { PushShared(L, std::make_shared<C>(v)); }
};

template <class M>
struct MapConvert {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static bool Is(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TTABLE) return detail::TableMatchesMap<K, V>(L, idx);
        Box* box = ToBox(L, idx);
        return box && box->type->key == KeyOf<M>();
    }
    static M To(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) return *static_cast<M*>(ToBox(L, idx)->ptr);
        idx = lua_absindex(L, idx);
        M out;
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            out.insert_or_assign(Param<K>::To(L, -2), Param<V>::To(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
    static void Push(lua_State* L, const M& v) { PushShared(L, std::make_shared<M>(v)); }
};

template <class K, class V>
struct Convert<std::map<K, V>> : MapConvert<std::map<K, V>> {};
template <class K, class V>
struct Convert<std::unordered_map<K, V>> : MapConvert<std::unordered_map<K, V>> {};

}  // namespace tavimoor::bind
