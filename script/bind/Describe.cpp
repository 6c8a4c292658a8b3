/*
 * Turns the registrations held in a Lua state into something readable: DescribeSurface writes them
 * as a Markdown reference, and Members answers a script with two tables. Both have waiting lazy
 * registrations run before they look at BindState, DescribeSurface for every type and Members for
 * the root of the name asked for. Argument lists come from each method's candidates, while
 * enumeration members and constants are read back from the Lua tables that hold them.
 * DescribeSurface sorts types and names, because hash maps and registration order would otherwise
 * decide the layout.
 */
#include "script/bind/Describe.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "script/bind/Module.h"
#include "script/bind/Runtime.h"

namespace tavimoor::bind {

namespace {

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Class: return "class";
        case Kind::Value: return "value type (copied)";
        case Kind::Enum: return "enumeration";
        case Kind::Container: return "container";
        default: return "type";
    }
}

// Markdown table cells must not hold a bare pipe.
std::string cell(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += "\\|";
        else out += c;
    }
    return out;
}

// One row per overload, in the order they were added. m.instance goes in as skipSelf;
// AddMetaMethod registers with instance false, so a metamethod's row does not ask for self to be
// dropped.
void rows(std::string& out, const std::string& name, const char* kind, const Method& m, const BindState& state) {
    for (const auto& c : m.overloads)
        out += "| `" + cell(name) + "` | " + kind + " | `" + cell(c->DescribeText(state, m.instance)) + "` |\n";
}

}  // namespace

std::vector<std::pair<std::string, lua_Integer>> EnumMembers(lua_State* L, const TypeInfo& type) {
    std::vector<std::pair<std::string, lua_Integer>> members;
    lua_rawgeti(L, LUA_REGISTRYINDEX, type.members);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            // The key's type is tested before lua_tostring, which would turn a number key into a
            // string in place and upset lua_next. The integer test also leaves out __CastFrom, a
            // function that SetEnumMeta stores in this same table.
            if (lua_type(L, -2) == LUA_TSTRING && lua_isinteger(L, -1)) members.emplace_back(lua_tostring(L, -2), lua_tointeger(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    // Members that share a value are ordered by name: B=1, A=1, C=0 comes out as C, A, B.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return members;
}

// Needs a type with a statics table, which enumerations do not get. The answer follows the value
// held now, since NewIndexStatic lets scripts replace constants.
std::string ConstantKind(lua_State* L, const TypeInfo& type, const std::string& name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, type.statics);
    lua_getfield(L, -1, name.c_str());
    // luaL_typename says "number" for both 3 and 3.0, so integers are told apart first.
    std::string kind = lua_isinteger(L, -1) ? "integer" : luaL_typename(L, -1);
    lua_pop(L, 2);
    return kind;
}

std::vector<const TypeInfo*> RegisteredTypes(lua_State* L) {
    // Must come before the walk below: it fills in names and kinds and can add types.
    Module::RegisterPending(L);
    const BindState& state = GetState(L);
    std::vector<const TypeInfo*> types;
    // A type merely mentioned, as a base for example, can have an entry without ever being
    // declared; it is skipped here.
    for (const auto& [key, type] : state.types)
        if (!type->name.empty() && type->kind != Kind::Unregistered && type->kind != Kind::Container) types.push_back(type.get());
    std::sort(types.begin(), types.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    return types;
}

// Parameters "integer" and "string" with result "number" give "(integer, string) -> number"; an
// empty result drops the arrow. Without labels the text is "(...)", as for raw functions.
std::string Candidate::DescribeText(const BindState& state, bool skipSelf) const {
    const std::optional<Labels> labels = Describe(state, skipSelf);
    if (!labels) return "(...)";
    std::string text = "(";
    for (size_t i = 0; i < labels->params.size(); ++i) text += (i ? ", " : "") + labels->params[i];
    text += ")";
    if (!labels->result.empty()) text += " -> " + labels->result;
    return text;
}

std::string DescribeSurface(lua_State* L) {
    const std::vector<const TypeInfo*> types = RegisteredTypes(L);
    const BindState& state = GetState(L);
    std::string out;
    for (const TypeInfo* t : types) {
        out += "### `" + t->name + "`\n\n" + kindName(t->kind);
        if (!t->bases.empty()) {
            out += ", based on";
            for (size_t i = 0; i < t->bases.size(); ++i) out += std::string(i ? "," : "") + " `" + t->bases[i].base->name + "`";
        }
        out += "\n\n";
        if (t->kind == Kind::Enum) {
            out += "| Member | Value |\n|---|---|\n";
            for (const auto& [name, value] : EnumMembers(L, *t)) out += "| `" + name + "` | " + std::to_string(value) + " |\n";
            out += "\n";
            // Enumerations stop here, as the constant rows below would need a statics table.
            continue;
        }
        // Collected apart from out so that a type without members gets no empty table header.
        std::string table;
        if (t->constructor) rows(table, t->name, "constructor", *t->constructor, state);
        for (const std::string& n : [&] { auto v = t->constants; std::sort(v.begin(), v.end()); return v; }())
            table += "| `" + n + "` | constant | `" + ConstantKind(L, *t, n) + "` |\n";
        for (const std::string& n : SortedKeys(t->staticProperties)) {
            const Property& p = *t->staticProperties.at(n);
            table += "| `" + n + "` | static property, " + (p.set ? "rw" : "r") + " | `" + cell(p.describe ? p.describe(state) : "?") + "` |\n";
        }
        for (const std::string& n : SortedKeys(t->staticMethods)) rows(table, n, "static function", *t->staticMethods.at(n), state);
        for (const std::string& n : [&] { auto v = t->rawStatics; std::sort(v.begin(), v.end()); return v; }())
            table += "| `" + n + "` | static function | `(...)` |\n";
        for (const std::string& n : SortedKeys(t->properties)) {
            const Property& p = *t->properties.at(n);
            table += "| `" + n + "` | property, " + (p.set ? "rw" : "r") + " | `" + cell(p.describe ? p.describe(state) : "?") + "` |\n";
        }
        // rfind with position 0 tests only the start of the name: "__add" is a metamethod, "a__b"
        // a method.
        for (const std::string& n : SortedKeys(t->methods))
            rows(table, n, n.rfind("__", 0) == 0 ? "metamethod" : "method", *t->methods.at(n), state);
        for (const std::string& n : [&] { auto v = t->rawMethods; std::sort(v.begin(), v.end()); return v; }())
            table += "| `" + n + "` | method | `(...)` |\n";
        if (!table.empty()) out += "| Member | Kind | Arguments and result |\n|---|---|---|\n" + table + "\n";
    }
    return out;
}

namespace {

// statics and instances must be absolute stack indices, because put pushes a value before it
// stores into them.
void collect(lua_State* L, const TypeInfo& t, int statics, int instances) {
    // Bases first, so that the type's own members win.
    for (const BaseLink& b : t.bases) collect(L, *b.base, statics, instances);
    const auto put = [&](int table, const std::string& name, const char* kind) {
        lua_pushstring(L, kind);
        lua_setfield(L, table, name.c_str());
    };
    for (const auto& [n, m] : t.staticMethods) put(statics, n, "method");
    for (const std::string& n : t.rawStatics) put(statics, n, "method");
    for (const std::string& n : t.constants) put(statics, n, "constant");
    for (const auto& [n, p] : t.staticProperties) put(statics, n, p->set ? "rw" : "r");
    for (const auto& [n, m] : t.methods)
        if (n.rfind("__", 0) != 0) put(instances, n, "method");
    for (const std::string& n : t.rawMethods) put(instances, n, "method");
    for (const auto& [n, p] : t.properties) put(instances, n, p->set ? "rw" : "r");
}

}  // namespace

int Members(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    // Registers only the groups under the name's first segment, "A" for "A.B". Bases under other
    // roots are brought in by AddBase.
    detail::RegisterLazyName(L, name);
    const BindState& state = GetState(L);
    const TypeInfo* type = nullptr;
    // The map is keyed by C++ type, so a name has to be searched for.
    for (const auto& [key, t] : state.types)
        if (t->name == name && t->kind != Kind::Unregistered) type = t.get();
    if (type == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    const int statics = lua_gettop(L);
    lua_newtable(L);
    const int instances = lua_gettop(L);
    // For an enumeration the statics hold the integer values themselves and the instances table
    // stays empty.
    if (type->kind == Kind::Enum) {
        for (const auto& [n, v] : EnumMembers(L, *type)) {
            lua_pushinteger(L, v);
            lua_setfield(L, statics, n.c_str());
        }
        return 2;
    }
    collect(L, *type, statics, instances);
    // Taken from the type itself, not its bases: a derived type without its own constructor does
    // not report one.
    if (type->constructor) {
        lua_pushboolean(L, 1);
        lua_setfield(L, statics, "constructor");
    }
    return 2;
}

}  // namespace tavimoor::bind
