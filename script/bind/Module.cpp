// Type objects under Host and the registration steps behind ClassBuilder.
#include "script/bind/Module.h"

namespace tavimoor::bind {
namespace detail {

int CallConstructor(lua_State* L, const TypeInfo& type);

namespace {

// Key of a type object's metatable field that holds its statics table.
const char kStaticsKey = 0;

const TypeInfo& UpvalueType(lua_State* L, int i) {
    return *static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(i)));
}

std::string KeyName(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TSTRING ? lua_tostring(L, idx) : std::string("(") + luaL_typename(L, idx) + ")";
}

// Finds the key at stack index 2 among the statics of the bases of `type`, as C# resolves
// Derived.StaticMember; pushes the value and answers true when found.
bool FindInheritedStatic(lua_State* L, const TypeInfo& type, const Property** setter) {
    for (const BaseLink& link : type.bases) {
        const TypeInfo& base = *link.base;
        if (base.typeObject == LUA_NOREF) continue;
        if (!setter && base.statics != LUA_NOREF) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, base.statics);
            lua_pushvalue(L, 2);
            if (lua_rawget(L, -2) != LUA_TNIL) {
                lua_remove(L, -2);
                return true;
            }
            lua_pop(L, 2);
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, base.staticProps);
        lua_pushvalue(L, 2);
        if (lua_rawget(L, -2) == LUA_TLIGHTUSERDATA) {
            const Property& p = *static_cast<const Property*>(lua_touserdata(L, -1));
            lua_pop(L, 2);
            if (setter) {
                *setter = &p;
                return true;
            }
            p.get(L, nullptr, p);
            return true;
        }
        lua_pop(L, 2);
        if (FindInheritedStatic(L, base, setter)) return true;
    }
    return false;
}

// __index of a type object: static properties, then the statics of base classes. Upvalues: the
// static property table, the TypeInfo.
// A reflective type's static member by name: pushes it (a function, or a property's value) and
// answers true; `setter` asks for the property instead.
bool FindReflectedStatic(lua_State* L, const TypeInfo& type, const Property** setter) {
    if (!type.reflective) return false;
    if (lua_type(L, 2) != LUA_TSTRING) return false;
    const char* key = lua_tostring(L, 2);
    if (auto m = type.staticMethods.find(key); m != type.staticMethods.end() && m->second->closure != LUA_NOREF) {
        if (setter) throw std::runtime_error("cannot assign to method " + m->second->fullName);
        lua_rawgeti(L, LUA_REGISTRYINDEX, m->second->closure);
        return true;
    }
    if (auto p = type.staticProperties.find(key); p != type.staticProperties.end()) {
        if (setter) {
            *setter = p->second.get();
            return true;
        }
        p->second->get(L, nullptr, *p->second);
        return true;
    }
    return false;
}

int IndexStatic(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
        const Property& p = *static_cast<const Property*>(lua_touserdata(L, -1));
        return p.get(L, nullptr, p);
    }
    lua_pop(L, 1);
    if (FindReflectedStatic(L, UpvalueType(L, 2), nullptr)) return 1;
    return FindInheritedStatic(L, UpvalueType(L, 2), nullptr) ? 1 : 0;
}

// __newindex of a type object, which is always empty, so every assignment comes here. Static
// methods and nested types cannot be replaced or removed; constants are plain values and may be;
// static properties only when writable (their own or inherited).
int NewIndexStatic(lua_State* L) {
    lua_settop(L, 3);
    const TypeInfo& type = UpvalueType(L, 2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, type.statics);
    lua_pushvalue(L, 2);
    switch (lua_rawget(L, -2)) {
        case LUA_TNIL: lua_pop(L, 2); break;
        case LUA_TFUNCTION: throw std::runtime_error("cannot assign to method " + type.name + "." + KeyName(L, 2));
        case LUA_TTABLE: throw std::runtime_error("cannot assign to type " + type.name + "." + KeyName(L, 2));
        default:
            lua_pop(L, 1);
            lua_pushvalue(L, 2);
            lua_pushvalue(L, 3);
            lua_rawset(L, -3);
            return 0;
    }
    const Property* p = nullptr;
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
        p = static_cast<const Property*>(lua_touserdata(L, -1));
    } else if (!FindReflectedStatic(L, type, &p) && !FindInheritedStatic(L, type, &p)) {
        throw std::runtime_error(type.name + " has no static member named '" + KeyName(L, 2) + "'");
    }
    if (!p->set) throw std::runtime_error(p->fullName + " is read-only");
    p->set(L, nullptr, 3, *p);
    return 0;
}

// __call of a type object: Host.T(...) constructs; the type object itself is not an argument.
int CallType(lua_State* L) {
    lua_remove(L, 1);
    return CallConstructor(L, UpvalueType(L, 1));
}

// Host.T.New(...) for value types.
int NewValue(lua_State* L) { return CallConstructor(L, UpvalueType(L, 1)); }

// Host.E.__CastFrom(v): a number with an integral value, or a member's name.
int CastFrom(lua_State* L) {
    const TypeInfo& type = UpvalueType(L, 1);
    if (lua_type(L, 1) == LUA_TNUMBER) {
        int ok = 0;
        lua_Integer v = lua_tointegerx(L, 1, &ok);
        if (!ok) throw std::runtime_error("cannot cast a non-integral number to " + type.name);
        lua_pushinteger(L, v);
        return 1;
    }
    if (lua_type(L, 1) == LUA_TSTRING) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, type.members);
        lua_pushvalue(L, 1);
        if (lua_rawget(L, -2) == LUA_TNUMBER && lua_isinteger(L, -1)) return 1;
        throw std::runtime_error(type.name + " has no member named '" + std::string(lua_tostring(L, 1)) + "'");
    }
    throw std::runtime_error("cannot cast a " + TypeNameAt(L, 1) + " value to " + type.name);
}

// The table at `path` under Host, creating empty tables for missing segments. Leaves it on top.
void PushPath(lua_State* L, int hostRef, std::string_view path) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, hostRef);
    size_t start = 0;
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string segment(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (segment.empty()) {
            lua_pop(L, 1);
            throw std::invalid_argument("bad host type name '" + std::string(path) + "'");
        }
        lua_pushlstring(L, segment.data(), segment.size());
        int kind = lua_rawget(L, -2);
        if (kind == LUA_TNIL) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, segment.data(), segment.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        } else if (kind != LUA_TTABLE) {
            lua_pop(L, 2);
            throw std::invalid_argument("Host." + std::string(path) + ": '" + segment + "' is not a type");
        }
        lua_remove(L, -2);
        if (dot == std::string_view::npos) break;
        // Below a registered type, nested types live in its statics table.
        if (lua_getmetatable(L, -1)) {
            if (lua_rawgetp(L, -1, &kStaticsKey) == LUA_TTABLE) {
                lua_remove(L, -2);
                lua_remove(L, -2);
            } else {
                lua_pop(L, 2);
            }
        }
        start = dot + 1;
    }
}

// pairs(Host.T) walks the members kept in `statics`, as if they were the type object's own.
int PairsStatics(lua_State* L) {
    lua_getglobal(L, "next");
    lua_rawgeti(L, LUA_REGISTRYINDEX, UpvalueType(L, 1).statics);
    lua_pushnil(L);
    return 3;
}

// The type object (on top) stays empty: its members move to `statics`, which its __index is (a
// table, so the VM finds a static method without calling C), and every assignment reaches
// __newindex. Static properties and inherited statics come from the __index of `statics`.
void SetTypeObjectMeta(lua_State* L, TypeInfo& type) {
    lua_newtable(L);
    const int statics = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, -3) != 0) {  // moving: clearing fields during the walk is allowed
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, statics);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, -5);
    }
    lua_newtable(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, type.staticProps);
    lua_pushlightuserdata(L, &type);
    lua_pushcclosure(L, &Guarded<&IndexStatic>, 2);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, statics);
    lua_pushvalue(L, statics);
    type.statics = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);
    lua_pushvalue(L, statics);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, statics);
    lua_rawsetp(L, -2, &kStaticsKey);
    lua_remove(L, statics);
    lua_pushlightuserdata(L, &type);
    lua_pushcclosure(L, &PairsStatics, 1);
    lua_setfield(L, -2, "__pairs");
    lua_rawgeti(L, LUA_REGISTRYINDEX, type.staticProps);
    lua_pushlightuserdata(L, &type);
    lua_pushcclosure(L, &Guarded<&NewIndexStatic>, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushlightuserdata(L, &type);
    lua_pushcclosure(L, &Guarded<&CallType>, 1);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
}

// An enumeration's type object stays empty: its members live in the member table reached
// through __index (a table, so the VM follows it without calling C), which keeps them read-only.
int NewIndexEnum(lua_State* L) {
    throw std::runtime_error("cannot assign to enumeration " + UpvalueType(L, 1).name);
}

int PairsEnum(lua_State* L) {
    lua_getglobal(L, "next");
    lua_rawgeti(L, LUA_REGISTRYINDEX, UpvalueType(L, 1).members);
    lua_pushnil(L);
    return 3;
}

void SetEnumMeta(lua_State* L, TypeInfo& type) {
    lua_newtable(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, type.members);
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, &type);
    lua_pushcclosure(L, &Guarded<&NewIndexEnum>, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushlightuserdata(L, &type);
    lua_pushcclosure(L, &PairsEnum, 1);
    lua_setfield(L, -2, "__pairs");
    lua_setmetatable(L, -2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, type.members);
    lua_pushlightuserdata(L, &type);
    lua_pushcclosure(L, &Guarded<&CastFrom>, 1);
    lua_setfield(L, -2, "__CastFrom");
    lua_pop(L, 1);
}

// Appends a candidate; from the second one on, every candidate's direct entry defers to the loop.
void Join(Method& method, std::unique_ptr<Candidate> candidate) {
    candidate->method = &method;
    candidate->instance = method.instance;
    method.overloads.push_back(std::move(candidate));
    if (method.overloads.size() > 1) {
        for (auto& c : method.overloads) c->alone = false;
    }
}

}  // namespace

TypeInfo& DeclareType(lua_State* L, TypeInfo& type, std::string_view fullName, Kind kind) {
    TAVIMOOR_STACK_CHECK(L, 0);
    if (type.typeObject != LUA_NOREF) {
        if (type.name != fullName) {
            throw std::logic_error("Host." + std::string(fullName) + ": the C++ type is already registered as Host." + type.name);
        }
        return type;
    }
    BindState& state = GetState(L);
    PushPath(L, state.hostRef, fullName);
    type.lazy = false;
    if (lua_getmetatable(L, -1)) {
        lua_pop(L, 2);
        throw std::logic_error("Host." + std::string(fullName) + " is already registered for another C++ type");
    }
    type.kind = kind;
    type.name = std::string(fullName);
    type.typeObject = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    type.staticProps = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_rawgeti(L, LUA_REGISTRYINDEX, type.typeObject);
    if (kind == Kind::Enum) {
        SetEnumMeta(L, type);
    } else {
        SetTypeObjectMeta(L, type);
    }
    lua_pop(L, 1);
    if (kind == Kind::Value) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, type.statics);
        lua_pushstring(L, "New");
        lua_pushlightuserdata(L, &type);
        lua_pushcclosure(L, &Guarded<&NewValue>, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    if (type.metatable != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, type.metatable);
        lua_pushstring(L, type.name.c_str());
        lua_setfield(L, -2, "__name");
        lua_pop(L, 1);
    }
    return type;
}

namespace {

// Adds a candidate to the method `name` of `slots`. The first candidate also puts the method's
// closure into the Lua table `table` (a registry reference): the candidate's direct entry when it
// has one, else the overload dispatcher.
void addCandidate(lua_State* L, const TypeInfo& type, std::unordered_map<std::string, std::unique_ptr<Method>>& slots,
                  std::string_view name, bool instance, int table, std::unique_ptr<Candidate> overload) {
    TAVIMOOR_STACK_CHECK(L, 0);
    auto& slot = slots[std::string(name)];
    if (!slot) {
        slot = std::make_unique<Method>();
        slot->fullName = type.name + "." + std::string(name);
        slot->instance = instance;
        slot->owner = &type;
        // Metamethods always live in the metatable; a reflective type's methods and statics are
        // found by name when used (IndexReflected).
        const bool intoTable = !type.reflective || table == type.metatable;
        if (intoTable) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, table);
            lua_pushlstring(L, name.data(), name.size());
        }
        if (overload->direct) {
            lua_pushlightuserdata(L, overload.get());
            lua_pushcclosure(L, overload->direct, 1);
        } else {
            lua_pushlightuserdata(L, slot.get());
            lua_pushcclosure(L, &Guarded<&CallMethod>, 1);
        }
        if (intoTable) {
            lua_rawset(L, -3);
            lua_pop(L, 1);
        } else {
            slot->closure = luaL_ref(L, LUA_REGISTRYINDEX);
        }
    }
    Join(*slot, std::move(overload));
}

}  // namespace

void AddMethod(lua_State* L, TypeInfo& type, std::string_view name, bool instance,
               std::unique_ptr<Candidate> overload) {
    addCandidate(L, type, instance ? type.methods : type.staticMethods, name, instance,
                 instance ? type.members : type.statics, std::move(overload));
}

void AddMetaMethod(lua_State* L, TypeInfo& type, std::string_view name,
                   std::unique_ptr<Candidate> overload) {
    addCandidate(L, type, type.methods, name, false, type.metatable, std::move(overload));
}

void AddConstructor(lua_State* L, TypeInfo& type, std::unique_ptr<Candidate> overload) {
    if (!type.constructor) {
        type.constructor = std::make_unique<Method>();
        type.constructor->fullName = type.name;
        type.constructor->constructor = true;
        type.constructor->owner = &type;
    }
    Join(*type.constructor, std::move(overload));
}

void AddRawFunction(lua_State* L, TypeInfo& type, std::string_view name, bool instance, lua_CFunction fn) {
    TAVIMOOR_STACK_CHECK(L, 0);
    (instance ? type.rawMethods : type.rawStatics).emplace_back(name);
    lua_rawgeti(L, LUA_REGISTRYINDEX, instance ? type.members : type.statics);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcfunction(L, fn);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void AddProperty(lua_State* L, TypeInfo& type, std::string_view name, bool instance,
                 std::unique_ptr<Property> property) {
    property->fullName = type.name + "." + std::string(name);
    property->owner = &type;
    auto& slot = (instance ? type.properties : type.staticProperties)[std::string(name)];
    slot = std::move(property);
    if (type.reflective) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, instance ? type.members : type.staticProps);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushlightuserdata(L, slot.get());
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void AddBase(lua_State* L, TypeInfo& type, TypeInfo& base, void* (*up)(void*)) {
    // Instances find the base's members, and the type object its statics, only once it is registered.
    if (base.lazy) RegisterLazyType(L, base);
    for (const BaseLink& link : type.bases) {
        if (link.base == &base) return;
    }
    type.bases.push_back({&base, up});
}

void AddConstant(lua_State* L, TypeInfo& type, std::string_view name) {
    type.constants.emplace_back(name);
    lua_rawgeti(L, LUA_REGISTRYINDEX, type.statics);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

void AddEnumMember(lua_State* L, TypeInfo& type, std::string_view name, lua_Integer value) {
    TAVIMOOR_STACK_CHECK(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, type.members);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushinteger(L, value);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void RegisterDynamicType(lua_State* L, TypeInfo& type, const std::type_info& id) {
    GetState(L).byTypeId[std::type_index(id)] = &type;
}


// ---- Registration on first use ---------------------------------------------------------------------

void RunLazyGroup(lua_State* L, void (*registration)(Module&), const LazyScope& scope) {
    Module host(L, &scope);
    registration(host);
}

namespace {

std::string_view RootOf(std::string_view fullName) { return fullName.substr(0, fullName.find('.')); }

// Runs every group that declares something under `root`, in the order they were added, with only
// the root's declarations taking effect.
void RegisterRoot(lua_State* L, LazyRegistry& lazy, LazyRegistry::Root& root) {
    if (root.done) return;
    root.done = true;
    root.pass = ++lazy.passes;
    --lazy.pending;
    const LazyScope scope{false, 0, root.pass};
    // By index: a base registered meanwhile (AddBase) runs other roots' groups, never this list's.
    for (size_t i = 0; i < root.groups.size(); ++i) RunLazyGroup(L, lazy.groups[root.groups[i]], scope);
}

}  // namespace

void RegisterLazyName(lua_State* L, std::string_view fullName) {
    BindState& state = GetState(L);
    if (!state.lazy || state.lazy->pending == 0) return;
    auto it = state.lazy->roots.find(RootOf(fullName));
    if (it == state.lazy->roots.end() || it->second.done) return;
    RegisterRoot(L, *state.lazy, it->second);
}

namespace {

// The Host root's metamethods while registrations wait: the first read or assignment of a name
// registers it, and pairs(Host) registers everything first.
int IndexHost(lua_State* L) {
    lua_settop(L, 2);
    if (lua_type(L, 2) == LUA_TSTRING) RegisterLazyName(L, lua_tostring(L, 2));
    lua_rawget(L, 1);
    return 1;
}

int NewIndexHost(lua_State* L) {
    lua_settop(L, 3);
    if (lua_type(L, 2) == LUA_TSTRING) RegisterLazyName(L, lua_tostring(L, 2));
    lua_rawset(L, 1);
    return 0;
}

int PairsHost(lua_State* L) {
    Module::RegisterPending(L);
    lua_getglobal(L, "next");
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

void SetHostMeta(lua_State* L, const BindState& state) {
    TAVIMOOR_STACK_CHECK(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, state.hostRef);
    lua_newtable(L);
    lua_pushcfunction(L, &Guarded<&IndexHost>);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &Guarded<&NewIndexHost>);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &Guarded<&PairsHost>);
    lua_setfield(L, -2, "__pairs");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

bool PresentUnderHost(lua_State* L, const BindState& state, const std::string& name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, state.hostRef);
    lua_pushlstring(L, name.data(), name.size());
    const bool present = lua_rawget(L, -2) != LUA_TNIL;
    lua_pop(L, 2);
    return present;
}

}  // namespace

bool Admit(lua_State* L, const LazyScope* scope, std::string_view fullName, TypeKey key,
           const std::type_info* dynamicId) {
    if (!scope) {
        // An eager declaration under a root that still waits: the waiting groups were added
        // first, so they register first, as they would have eagerly.
        RegisterLazyName(L, fullName);
        return true;
    }
    BindState& state = GetState(L);
    LazyRegistry& lazy = *state.lazy;
    auto it = lazy.roots.find(RootOf(fullName));
    if (!scope->survey) return it != lazy.roots.end() && it->second.pass == scope->pass;
    if (it == lazy.roots.end()) {
        it = lazy.roots.emplace(std::string(RootOf(fullName)), LazyRegistry::Root{}).first;
        ++lazy.pending;
    }
    LazyRegistry::Root& root = it->second;
    if (root.groups.empty() || root.groups.back() != scope->group) root.groups.push_back(scope->group);
    lazy.rootOfKey.emplace(key, &root);
    if (dynamicId) lazy.rootOfTypeId.emplace(std::type_index(*dynamicId), &root);
    // A type already mentioned (as a base, or by a value that crossed) now waits for its registration.
    if (auto t = state.types.find(key); t != state.types.end() && t->second->typeObject == LUA_NOREF && !root.done) {
        t->second->lazy = true;
    }
    return false;
}

void RegisterLazyType(lua_State* L, TypeInfo& type) {
    BindState& state = GetState(L);
    if (state.lazy) {
        if (auto it = state.lazy->rootOfKey.find(type.key); it != state.lazy->rootOfKey.end()) {
            RegisterRoot(L, *state.lazy, *it->second);
        }
    }
    // Registered now, or by the pass that is running (a type of the root being registered).
    type.lazy = false;
}

bool RegisterLazyTypeId(lua_State* L, BindState& state, const std::type_info& id) {
    if (!state.lazy || state.lazy->pending == 0) return false;
    auto it = state.lazy->rootOfTypeId.find(std::type_index(id));
    if (it == state.lazy->rootOfTypeId.end() || it->second->done) return false;
    RegisterRoot(L, *state.lazy, *it->second);
    return true;
}

bool IsLazyKey(const BindState& state, TypeKey key) {
    if (!state.lazy || state.lazy->pending == 0) return false;
    auto it = state.lazy->rootOfKey.find(key);
    return it != state.lazy->rootOfKey.end() && !it->second->done;
}


}  // namespace detail

Module::Module(lua_State* L) : L_(L) {
    BindState& state = OpenState(L);
    if (state.hostRef == LUA_NOREF) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        state.hostRef = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_setglobal(L, "Host");
        Lazily(&RegisterValueTypes);
    }
}

Module& Module::Lazily(void (*registration)(Module&)) {
    BindState& state = GetState(L_);
    if (!state.lazy) {
        state.lazy = std::make_unique<LazyRegistry>();
        detail::SetHostMeta(L_, state);
    }
    LazyRegistry& lazy = *state.lazy;
    if (lazy.groups.size() > UINT16_MAX) throw std::logic_error("too many lazy registrations");
    const auto group = static_cast<uint16_t>(lazy.groups.size());
    lazy.groups.push_back(registration);
    detail::RunLazyGroup(L_, registration, detail::LazyScope{true, group, 0});

    // What this group adds to a root that is already under Host (registered, or declared eagerly)
    // takes effect now, as it would have eagerly: nothing would ask for that root again.
    std::vector<LazyRegistry::Root*> now;
    for (auto& [name, root] : lazy.roots) {
        if (root.groups.back() != group) continue;
        if (root.done) {
            now.push_back(&root);
        } else if (detail::PresentUnderHost(L_, state, name)) {
            detail::RegisterRoot(L_, lazy, root);
        }
    }
    if (!now.empty()) {
        const uint32_t pass = ++lazy.passes;
        for (LazyRegistry::Root* root : now) root->pass = pass;
        detail::RunLazyGroup(L_, registration, detail::LazyScope{false, 0, pass});
    }
    return *this;
}

void Module::RegisterPending(lua_State* L) {
    BindState& state = GetState(L);
    if (!state.lazy || state.lazy->pending == 0) return;
    LazyRegistry& lazy = *state.lazy;
    const uint32_t pass = ++lazy.passes;
    std::vector<bool> run(lazy.groups.size());
    for (auto& [name, root] : lazy.roots) {
        if (root.done) continue;
        root.done = true;
        root.pass = pass;
        for (uint16_t g : root.groups) run[g] = true;
    }
    lazy.pending = 0;
    const detail::LazyScope scope{false, 0, pass};
    for (size_t g = 0; g < run.size(); ++g)
        if (run[g]) detail::RunLazyGroup(L, lazy.groups[g], scope);
}

}  // namespace tavimoor::bind
