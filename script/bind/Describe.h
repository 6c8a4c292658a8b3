#pragma once
// What a C++ type is called in the surface reference: the Lua kind of a plain value, or the full
// name under Host of a registered type. Used only to describe registrations, never to convert.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "script/bind/Types.h"

namespace tavimoor::bind {

namespace detail {
template <class T> struct IsOptionalT : std::false_type {};
template <class T> struct IsOptionalT<std::optional<T>> : std::true_type {};
template <class T> struct IsSharedT : std::false_type {};
template <class T> struct IsSharedT<std::shared_ptr<T>> : std::true_type {};
template <class T> struct IsFunctionT : std::false_type {};
template <class R, class... A> struct IsFunctionT<std::function<R(A...)>> : std::true_type {};
template <class T> struct IsVectorT : std::false_type {};
template <class T> struct IsVectorT<std::vector<T>> : std::true_type {};
template <class T> struct IsMapT : std::false_type {};
template <class K, class V> struct IsMapT<std::map<K, V>> : std::true_type {};
template <class K, class V> struct IsMapT<std::unordered_map<K, V>> : std::true_type {};
}  // namespace detail

template <class P>
std::string LabelOf(const BindState& state) {
    using D = std::remove_cvref_t<P>;
    if constexpr (std::is_void_v<D>) {
        return "nil";
    } else if constexpr (std::is_same_v<D, bool>) {
        return "boolean";
    } else if constexpr (std::is_integral_v<D>) {
        return "integer";
    } else if constexpr (std::is_floating_point_v<D>) {
        return "number";
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view> ||
                         std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        return "string";
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        return "nil";
    } else if constexpr (detail::IsOptionalT<D>::value) {
        return LabelOf<typename D::value_type>(state) + "?";
    } else if constexpr (detail::IsFunctionT<D>::value) {
        return "function";
    } else if constexpr (detail::IsSharedT<D>::value) {
        return LabelOf<typename D::element_type>(state);
    } else if constexpr (std::is_pointer_v<D>) {
        return LabelOf<std::remove_pointer_t<D>>(state);
    } else if constexpr (detail::IsVectorT<D>::value) {
        using E = typename D::value_type;
        if constexpr (std::is_same_v<E, uint8_t> || std::is_same_v<E, std::byte>) return "bytes";
        else return LabelOf<E>(state) + "[]";
    } else if constexpr (detail::IsMapT<D>::value) {
        return "map<" + LabelOf<typename D::key_type>(state) + ", " + LabelOf<typename D::mapped_type>(state) + ">";
    } else {
        auto it = state.types.find(KeyOf<D>());
        if (it != state.types.end() && !it->second->name.empty()) return it->second->name;
        if constexpr (std::is_enum_v<D>) return "integer";
        return "userdata";
    }
}

// The keys of a member map, sorted: the surface is written in name order.
template <class Map>
std::vector<std::string> SortedKeys(const Map& m) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : m) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Every registered type with a name under Host (containers aside), by name; pending lazy
// registrations run first.
std::vector<const TypeInfo*> RegisteredTypes(lua_State* L);
// An enumeration's members (name, value), by value.
std::vector<std::pair<std::string, lua_Integer>> EnumMembers(lua_State* L, const TypeInfo& type);
// The Lua type name of a constant ("integer", "number", "string", ...), read from the type's statics.
std::string ConstantKind(lua_State* L, const TypeInfo& type, const std::string& name);

// The registered surface of a Lua state as Markdown: every type under Host by full name with its
// kind, bases, constructors, members (static or instance, r or rw, argument lists, one row per
// overload) and enumeration members with their values.
std::string DescribeSurface(lua_State* L);

// Lua: Members(fullName) -> statics, instances: two tables from member name to what it is
// ("method", "r", "rw", "constant", or an enumeration member's value), bases included; the statics
// hold "constructor" = true when the type has one. nil for a name that is not registered. Lets
// scripts (the surface contract suite) check the surface without guessing from values.
int Members(lua_State* L);

}  // namespace tavimoor::bind
