// The library's per-state data, handles and their metamethods, callbacks' registry references.
#include "script/bind/Runtime.h"
#include "script/bind/Watchdog.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace tavimoor::bind {
namespace {

// Registry keys (their addresses).
const char kStateKey = 0;
const char kCacheKey = 0;

// The demangler allocates its result with malloc because it is given no buffer, so the text is
// copied into a std::string before free. "N1a1bE" becomes "a::b"; a name it cannot parse gives a
// non-zero status and is returned as it came, and free then gets a null pointer, which does
// nothing.
std::string Demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string text = status == 0 && out ? out : name;
    std::free(out);
    return text;
}

// The box of a value that is known to carry one of the library's metatables: `self` of a
// metamethod (scripts cannot reach the metamethods themselves, __metatable hides them) or an entry
// of the identity cache. Skips the size check of ToBox, which is measurable on hot paths.
inline Box* OwnBox(lua_State* L, int idx) {
    auto* box = static_cast<Box*>(lua_touserdata(L, idx));
    // The magic is still tested because CollectBox zeroes it: a box that outlived its finalizer
    // gives nullptr here, so callers must handle null.
    return box && box->magic == kBoxMagic ? box : nullptr;
}

// Text for a key in an error message, without calling metamethods.
std::string KeyText(lua_State* L, int idx) {
    // The type is tested first because lua_tostring would turn a number key into a string in place
    // on the caller's stack. Integer 3 reads "3", float 1.5 reads "1.500000", and a table key
    // reads "(table)".
    if (lua_type(L, idx) == LUA_TSTRING) return lua_tostring(L, idx);
    if (lua_type(L, idx) == LUA_TNUMBER) {
        return lua_isinteger(L, idx) ? std::to_string(lua_tointeger(L, idx)) : std::to_string(lua_tonumber(L, idx));
    }
    return std::string("(") + luaL_typename(L, idx) + ")";
}

int CollectState(lua_State* L) {
    auto* state = static_cast<BindState*>(lua_touserdata(L, 1));
    // Closing comes before the destructor because RegistryRef objects keep their own hold on life
    // and may outlive the state. They then find open false and leave the registry alone.
    state->life->open = false;
    state->~BindState();
    return 0;
}

// __gc of every box: runs the C++ destructor once, and unmarks the box so that a value resurrected
// by another finalizer is no longer taken for a host value.
int CollectBox(lua_State* L) {
    Box* box = ToBox(L, 1);
    if (box && box->type && box->type->destroy) {
        // The type is read before destroy runs, since destroy ends the lifetime of the box's
        // contents. Only the raw userdata memory, which Lua owns, is written afterwards.
        TypeInfo* type = box->type;
        type->destroy(box);
        box->magic = 0;
        box->type = nullptr;
    }
    return 0;
}

// Two handles of the same object are equal even when the identity cache was bypassed.
int EqualBoxes(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    // Lua calls __eq only after plain identity has failed, so this decides for two distinct
    // userdata. Boxes made by PushValue have a null identity and therefore never compare equal
    // here.
    lua_pushboolean(L, a && b && a->identity && a->identity == b->identity);
    return 1;
}

int BoxToString(lua_State* L) {
    Box* box = ToBox(L, 1);
    if (!box) {
        lua_pushstring(L, "(collected host value)");
    } else {
        // The identity is preferred so that handles holding different base pointers of one object
        // print the same address. A value box has none and prints the address of its own copy.
        lua_pushfstring(L, "%s: %p", box->type->name.c_str(), box->identity ? box->identity : box->ptr);
    }
    return 1;
}

void CheckAlive(const Box* box, const std::string& member, const char* what) {
    // A null object means the box carries no platform::Object, so there is nothing to test. The
    // pieces join into text such as "Door.open called on a destroyed object".
    if (box->object && box->object->destroyed()) throw std::runtime_error(member + " " + what + " a destroyed object");
}

// Where a member was found: a property (with self adjusted to its declaring type), or a method
// (the function is left on the stack).
struct Found {
    Property* property = nullptr;
    void* self = nullptr;
    bool method = false;
};

// Looks the key at stack index 2 up in type and, failing that, in its bases, depth first.
bool FindMember(lua_State* L, const TypeInfo* type, void* self, Found& found) {
    if (type->reflective) {
        if (const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr) {
            // A method entry whose closure is not yet in the registry is passed over, and the
            // search goes on to the properties and then the member table.
            if (auto m = type->methods.find(key); m != type->methods.end() && m->second->closure != LUA_NOREF) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, m->second->closure);
                found.method = true;
                return true;
            }
            if (auto p = type->properties.find(key); p != type->properties.end()) {
                found.property = p->second.get();
                found.self = self;
                return true;
            }
        }
    }
    if (type->members == LUA_NOREF) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, type->members);
    lua_pushvalue(L, 2);
    // The table and the looked-up value are now both on the stack. A function stays and only the
    // table below it is removed; otherwise both are popped.
    int kind = lua_rawget(L, -2);
    if (kind == LUA_TFUNCTION) {
        lua_remove(L, -2);
        found.method = true;
        return true;
    }
    if (kind == LUA_TLIGHTUSERDATA) {
        // Properties are stored in the member table as light userdata pointing at the Property,
        // which is how they are told apart from methods.
        found.property = static_cast<Property*>(lua_touserdata(L, -1));
        found.self = self;
        lua_pop(L, 2);
        return true;
    }
    lua_pop(L, 2);
    for (const BaseLink& base : type->bases) {
        // Each step up passes self through base.up, so the property found later receives a pointer
        // to the class that declares it, even where that base sits at an offset inside the object.
        if (FindMember(L, base.base, base.up(self), found)) return true;
    }
    return false;
}

// __index of instances. Upvalues: the type's member table, the TypeInfo. The common case (a member
// of the type itself) costs one raw lookup.
int IndexInstance(lua_State* L) {
    lua_pushvalue(L, 2);
    int kind = lua_rawget(L, lua_upvalueindex(1));
    // Methods are returned before self is examined, so this path costs no box check. A bad or
    // destroyed self is dealt with when the method is called.
    if (kind == LUA_TFUNCTION) return 1;
    Box* box = OwnBox(L, 1);
    if (!box) return 0;
    Found found;
    if (kind == LUA_TLIGHTUSERDATA) {
        found.property = static_cast<Property*>(lua_touserdata(L, -1));
        found.self = box->ptr;
    } else {
        lua_pop(L, 1);
        // A reflective type's own members are not in its table: look them up by name.
        if (box->type->reflective) FindMember(L, box->type, box->ptr, found);
        // For a type that is not reflective the upvalue lookup has already covered its own
        // members, so the search starts at the bases. For a reflective one FindMember has walked
        // the bases too, and this loop stops at once if it found something.
        for (const BaseLink& base : box->type->bases) {
            if (found.method || found.property) break;
            if (FindMember(L, base.base, base.up(box->ptr), found)) break;
        }
        if (found.method) return 1;
        // Reading an unknown member gives nil, whereas NewIndexInstance throws for one.
        if (!found.property) return 0;
    }
    if (found.property->needsAlive) CheckAlive(box, found.property->fullName, "read on");
    return found.property->get(L, found.self, *found.property);
}

// __newindex of instances: only writable properties and fields may be assigned.
int NewIndexInstance(lua_State* L) {
    // Fixing the height at three puts the assigned value at index 3, where p.set is told to look,
    // whatever FindMember does above it.
    lua_settop(L, 3);
    Box* box = ToBox(L, 1);
    if (!box) return 0;
    Found found;
    if (!FindMember(L, box->type, box->ptr, found)) {
        throw std::runtime_error(box->type->name + " has no member named '" + KeyText(L, 2) + "'");
    }
    if (found.method) throw std::runtime_error("cannot assign to method " + box->type->name + "." + KeyText(L, 2));
    Property& p = *found.property;
    if (!p.set) throw std::runtime_error(p.fullName + " is read-only");
    if (p.needsAlive) CheckAlive(box, p.fullName, "assigned on");
    p.set(L, found.self, 3, p);
    return 0;
}

}  // namespace

// ---- Errors --------------------------------------------------------------------------------------------

int CallGuarded(lua_State* L, lua_CFunction body) {
    {
        std::string message;
        try {
            return body(L);
        } catch (const std::exception& e) {
            // The text is copied because what() may point into the exception object, which is gone
            // once the handler ends.
            message = e.what();
        } catch (...) {
            message = "unknown C++ exception";
        }
        lua_pushlstring(L, message.data(), message.size());
    }
    return lua_error(L);
}

std::string InvalidArgumentsMessage(const Method& method) {
    return "invalid arguments to " + method.fullName + (method.constructor ? " constructor!" : "!");
}

std::string TypeNameAt(lua_State* L, int idx) {
    // A host value answers with its TypeInfo name. Other values get Lua's own word, including "no
    // value" for an index above the top.
    if (Box* box = ToBox(L, idx)) return box->type->name;
    return luaL_typename(L, idx);
}

namespace detail {

void ThrowBadArgument(lua_State* L, int idx, const std::string& expected) {
    throw std::runtime_error("bad argument #" + std::to_string(idx) + " (" + expected +
                             " expected, got " + TypeNameAt(L, idx) + ")");
}

void CheckSelfAlive(lua_State* L, const Method& m, int nargs) {
    if (nargs < 1) return;
    // A first argument that is not a host value passes silently here; matching the overloads is
    // what rejects it.
    if (Box* box = ToBox(L, 1)) CheckAlive(box, m.fullName, "called on");
}

void ThrowInvalidArguments(const Method& m) { throw std::runtime_error(InvalidArgumentsMessage(m)); }

// Dispatch of a method name to its overloads. Upvalue 1: the Method.
int CallMethod(lua_State* L) {
    return CallMethodOf(L, *static_cast<const Method*>(lua_touserdata(L, lua_upvalueindex(1))));
}

int CallMethodOf(lua_State* L, const Method& m) {
    int n = lua_gettop(L);
    // Liveness is checked before matching, so a destroyed self is reported as such and not as a
    // failure to match arguments.
    if (m.instance) CheckSelfAlive(L, m, n);
    // Overloads are tried in stored order and the first match wins, so a broad signature placed
    // ahead of a narrow one hides it. kNoMatch is kept apart from a result count, because a match
    // may rightly return 0 values.
    for (const auto& overload : m.overloads) {
        int results = overload->Call(L, n);
        if (results != Candidate::kNoMatch) return results;
    }
    ThrowInvalidArguments(m);
}

int CallConstructor(lua_State* L, const TypeInfo& type) {
    // A type with no constructor gets its own message, so a script author can tell it from a call
    // with the wrong arguments.
    if (!type.constructor) throw std::runtime_error(type.name + " has no constructor");
    int n = lua_gettop(L);
    for (const auto& overload : type.constructor->overloads) {
        int results = overload->Call(L, n);
        if (results != Candidate::kNoMatch) return results;
    }
    throw std::runtime_error(InvalidArgumentsMessage(*type.constructor));
}

}  // namespace detail

// ---- State ---------------------------------------------------------------------------------------------

void StateLife::Release(int ref) {
    // The two special values own no registry slot: LUA_REFNIL is what luaL_ref gives for nil.
    // Returning here also keeps them out of the pending list.
    if (!open || ref == LUA_NOREF || ref == LUA_REFNIL) return;
    if (std::this_thread::get_id() == owner) {
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
        return;
    }
    // Another thread may not touch the Lua state, so the reference is parked until MaintainNow
    // frees it on the owner's thread. The flag is raised after the push and lets the per-frame
    // check skip the mutex.
    std::lock_guard lock(pendingMutex);
    pending.push_back(ref);
    hasPending.store(true, std::memory_order_release);
}

BindState& OpenState(lua_State* L) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kStateKey) == LUA_TUSERDATA) {
        auto* state = static_cast<BindState*>(lua_touserdata(L, -1));
        // Popping is harmless to the returned reference, because the registry keeps the userdata,
        // and so the BindState inside it, alive until the Lua state closes.
        lua_pop(L, 1);
        return *state;
    }
    lua_pop(L, 1);
    auto* state = new (lua_newuserdata(L, sizeof(BindState))) BindState();
    lua_newtable(L);
    lua_pushcfunction(L, &CollectState);
    // __gc must be in the metatable before lua_setmetatable, or Lua does not mark the userdata for
    // finalization. Since Lua finalizes in reverse order of marking when closing, the state marked
    // here outlives the handles made later, whose boxes point at its TypeInfo records.
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kStateKey);

    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    // The main thread is stored instead of L, because L may be a coroutine that is collected while
    // the state lives on.
    state->L = lua_tothread(L, -1);
    lua_pop(L, 1);
    state->life->L = state->L;
    state->life->owner = std::this_thread::get_id();

    // Identity cache: complete-object address -> handle, weak so it never keeps a handle alive.
    lua_newtable(L);
    lua_newtable(L);
    // Lua clears weak values before running their finalizers, so a handle about to be collected
    // can no longer be fetched from the cache.
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCacheKey);
    return *state;
}

BindState& GetState(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kStateKey);
    // A missing entry is nil, for which lua_touserdata gives a null pointer, so one test covers
    // it.
    auto* state = static_cast<BindState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!state) throw std::logic_error("the binding library is not open on this Lua state (create a bind::Module)");
    return *state;
}

BindState* FindState(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kStateKey);
    auto* state = static_cast<BindState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

void Maintain(lua_State* L) {
    if (BindState* state = FindState(L)) Maintain(*state);
}

void MaintainNow(BindState& state) {
    lua_State* L = state.L;
    std::vector<int> pending;
    if (state.life->hasPending.load(std::memory_order_acquire)) {
        std::lock_guard lock(state.life->pendingMutex);
        // The list is swapped out so that the lock is held briefly and the registry work happens
        // outside it. Clearing the flag under the same mutex as Release means a reference added
        // later raises it again.
        pending.swap(state.life->pending);
        state.life->hasPending.store(false, std::memory_order_relaxed);
    }
    for (int ref : pending) luaL_unref(L, LUA_REGISTRYINDEX, ref);
    // One incremental step when the frame made handles or dropped references, so host objects
    // that scripts let go are released soon; idle frames leave the collector to its own pace.
    if (state.newHandles != 0 || !pending.empty()) {
        // The counter is reset before the step because the step can run finalizers, and handles
        // made by those should count towards the next frame.
        state.newHandles = 0;
        lua_gc(L, LUA_GCSTEP, 0);
    }
}

bool IsNullObject(lua_State* L, int idx) {
    // LUA_TNONE is -1 and LUA_TNIL is 0, so one comparison covers an absent argument and nil.
    if (lua_type(L, idx) <= LUA_TNIL) return true;
    Box* box = ToBox(L, idx);
    return box && box->object && box->object->destroyed();
}

StackGuard::StackGuard(lua_State* L, int results)
    : L_(L), expected_(lua_gettop(L) + results), exceptions_(std::uncaught_exceptions()) {}

StackGuard::~StackGuard() {
    if (std::uncaught_exceptions() != exceptions_) return;
    int top = lua_gettop(L_);
    if (top != expected_) {
        std::fprintf(stderr, "Lua stack check failed: expected %d values on the stack, found %d\n", expected_, top);
        std::abort();
    }
}

// ---- Types and handles -----------------------------------------------------------------------------------

namespace detail {

// Searches the bases only; CastBox has already compared the starting type. Null means "not found"
// at every level, so ptr must not be null. Where a base is reachable by two paths, the first in
// depth-first order decides which subobject is returned.
void* CastSlow(const TypeInfo* from, void* ptr, TypeKey to) {
    for (const BaseLink& base : from->bases) {
        void* p = base.up(ptr);
        if (base.base->key == to) return p;
        if (void* r = CastSlow(base.base, p, to)) return r;
    }
    return nullptr;
}

TypeInfo& TypeForKey(lua_State* L, TypeKey key, void (*init)(lua_State*, TypeInfo&)) {
    BindState& state = GetState(L);
    auto it = state.types.find(key);
    if (it != state.types.end()) return *it->second;
    auto type = std::make_unique<TypeInfo>();
    type->key = key;
    type->lazy = IsLazyKey(state, key);
    TypeInfo& ref = *type;
    // The record is stored before init runs, so an init that asks for the same type finds it
    // instead of recursing. It is held through a unique_ptr, so its address survives growth of the
    // map; boxes and metatable closures keep that raw address.
    state.types.emplace(key, std::move(type));
    init(L, ref);
    return ref;
}

std::string DemangledName(const std::type_info& id) { return Demangle(id.name()); }

bool PushCached(lua_State* L, void* identity, TypeKey want) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kCacheKey) != LUA_TTABLE) {
        lua_pop(L, 1);
        return false;
    }
    if (lua_rawgetp(L, -1, identity) == LUA_TUSERDATA) {
        Box* box = OwnBox(L, -1);
        // The address alone is not proof of a match, since an object and its first member can
        // share one. An entry that cannot be cast to the wanted type counts as a miss, and the
        // stack is restored.
        if (box && CastBox(box, want)) {
            lua_remove(L, -2);
            return true;
        }
    }
    lua_pop(L, 2);
    return false;
}

void PushNewHandle(lua_State* L, TypeInfo& type, void* ptr, platform::Object* object, void* identity,
                   const std::type_info* staticType, const std::type_info* dynamicType,
                   std::shared_ptr<void> owner, bool cache) {
    TAVIMOOR_STACK_CHECK(L, 1);
    BindState& state = GetState(L);
    if (type.lazy) RegisterLazyType(L, type);
    TypeInfo* actual = &type;
    if (dynamicType && *dynamicType != *staticType) {
        auto it = state.byTypeId.find(std::type_index(*dynamicType));
        if (it == state.byTypeId.end() && RegisterLazyTypeId(L, state, *dynamicType)) {
            // The lookup is repeated because the registration may have added the entry, and the
            // earlier iterator still says "not found".
            it = state.byTypeId.find(std::type_index(*dynamicType));
        }
        if (it != state.byTypeId.end()) {
            // The dynamic type is the complete object's type, so its address is the identity.
            actual = it->second;
            // ptr so far addressed the static type's part of the object. If that part lies 16
            // bytes into an object at 0x1000, ptr was 0x1010 and must become 0x1000 to agree with
            // actual. An unregistered dynamic type keeps both the static type and its pointer.
            ptr = identity;
        }
    }
    ++state.newHandles;
    auto* box = new (lua_newuserdata(L, sizeof(HandleBox))) HandleBox();
    box->type = actual;
    box->ptr = ptr;
    box->object = object;
    box->identity = identity;
    box->owner = std::move(owner);
    // The metatable goes on last, when the box is filled in, because from here on its __gc can
    // run.
    SetMetatable(L, *actual);
    if (!cache) return;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kCacheKey);
    lua_pushvalue(L, -2);
    // This replaces an older entry for the same address, such as one PushCached refused. The copy
    // is consumed and the cache table popped, leaving the handle on top.
    lua_rawsetp(L, -2, identity);
    lua_pop(L, 1);
}

void SetMetatable(lua_State* L, const TypeInfo& type) {
    TAVIMOOR_STACK_CHECK(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, type.metatable);
    lua_setmetatable(L, -2);
}

// Only the destructor runs, which drops the handle's share of the owner; the memory belongs to Lua
// and must not be deleted.
void DestroyHandle(void* box) { static_cast<HandleBox*>(box)->~HandleBox(); }

namespace {
// Expects the metatable on top of the stack and leaves it there.
void SetCommonMeta(lua_State* L, const char* name) {
    lua_pushcfunction(L, &CollectBox);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &EqualBoxes);
    lua_setfield(L, -2, "__eq");
    lua_pushcfunction(L, &BoxToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushstring(L, name);
    lua_setfield(L, -2, "__name");
    // getmetatable(v) gives this text: scripts can neither replace the metamethods (__gc frees
    // the C++ object) nor call them on values of their own making.
    lua_pushstring(L, "host value");
    lua_setfield(L, -2, "__metatable");
}
}  // namespace

void InitClassType(lua_State* L, TypeInfo& type) {
    TAVIMOOR_STACK_CHECK(L, 0);
    lua_newtable(L);
    // The member table is made first because __index captures the table itself as an upvalue.
    // Members added to it later are therefore visible without rebuilding the metatable.
    type.members = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, type.members);
    lua_pushlightuserdata(L, &type);
    lua_pushcclosure(L, &Guarded<&IndexInstance>, 2);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &Guarded<&NewIndexInstance>);
    lua_setfield(L, -2, "__newindex");
    SetCommonMeta(L, type.name.c_str());
    type.metatable = luaL_ref(L, LUA_REGISTRYINDEX);
}

void InitContainerType(lua_State* L, TypeInfo& type, const char* name, const luaL_Reg* metamethods) {
    TAVIMOOR_STACK_CHECK(L, 0);
    type.kind = Kind::Container;
    type.name = name;
    type.destroy = &DestroyHandle;
    lua_newtable(L);
    // The array must end with an entry whose name is null. Functions are installed as given, so
    // one that may throw has to be wrapped in Guarded by whoever supplies it.
    for (const luaL_Reg* r = metamethods; r->name; ++r) {
        lua_pushcfunction(L, r->func);
        lua_setfield(L, -2, r->name);
    }
    // This runs after the caller's list, so its __gc, __eq, __tostring, __name and __metatable
    // replace entries of the same name.
    SetCommonMeta(L, name);
    type.metatable = luaL_ref(L, LUA_REGISTRYINDEX);
}

void* SelfContainer(lua_State* L, TypeKey key, const char* name) {
    Box* box = ToBox(L, 1);
    // The key must match exactly, with no search through bases, because the caller casts the
    // returned pointer straight to its container type.
    if (!box || box->type->key != key) throw std::runtime_error(std::string(name) + " expected, got " + TypeNameAt(L, 1));
    return box->ptr;
}

size_t CheckIndex(lua_State* L, int idx, size_t size) {
    int ok = 0;
    lua_Integer i = lua_tointegerx(L, idx, &ok);
    // The sign is tested before the cast, which would turn -1 into a huge size_t. With size 3,
    // indices 0 to 2 pass, 2.0 passes as 2, and 2.5 and 3 are refused; an empty container refuses
    // every index.
    if (!ok || i < 0 || static_cast<size_t>(i) >= size) {
        throw std::runtime_error("index " + KeyText(L, idx) + " out of range (size " + std::to_string(size) + ")");
    }
    return static_cast<size_t>(i);
}

// ---- Callbacks -----------------------------------------------------------------------------------------

namespace {
// The message handler of a callback the host makes on its own (no Lua function is running on the
// state): the error leaves Lua with the traceback of where it was raised, which the log shows. An
// error in a callback made from inside running Lua code (a host function a script called) goes
// back to that code as its error, and the handler of the outer call adds the whole traceback.
int callbackTraceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (message == nullptr || CarriesTraceback(message)) return 1;
    luaL_traceback(L, L, message, 1);
    return 1;
}
}  // namespace

void ProtectedCall(lua_State* L, int base, int nargs, int results) {
    int handler = 0;
    lua_Debug running;
    if (lua_getstack(L, 0, &running) == 0) {
        lua_pushcfunction(L, &callbackTraceback);
        lua_insert(L, base + 1);  // below the function
        handler = base + 1;
    }
    {
        const ScriptCall watched(L, nullptr);
        if (lua_pcall(L, nargs, results, handler) == LUA_OK) {
            if (handler != 0) lua_remove(L, handler);
            return;
        }
    }
    std::string message;
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        message = lua_tostring(L, -1);
    } else {
        message = "(error object is a " + TypeNameAt(L, -1) + " value)";
    }
    lua_settop(L, base);
    throw std::runtime_error(message);
}

void ThrowBadResult(lua_State* L, int base, const std::string& expected) {
    // The type name is taken first, because lua_settop removes the value it describes.
    std::string got = TypeNameAt(L, -1);
    lua_settop(L, base);
    throw std::runtime_error("Lua callback returned " + got + ", expected " + expected);
}

void PushFunctionBoxMeta(lua_State* L, TypeKey key, lua_CFunction gc) {
    // Either way the metatable is left on top. It is built once per key and state, so a later call
    // returns the existing table and ignores gc.
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, gc);
    lua_setfield(L, -2, "__gc");
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

}  // namespace detail

RegistryRef::RegistryRef(lua_State* L, int idx) : life_(GetState(L).life) {
    // luaL_ref pops what it stores, so a copy is pushed and the caller's value stays at idx.
    lua_pushvalue(L, idx);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

RegistryRef::~RegistryRef() { life_->Release(ref_); }

bool RegistryRef::PushOn(lua_State* L) const {
    // False means nothing was pushed, so the caller must supply a value itself, as LuaRef::Push
    // does with nil.
    if (!life_->open) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    return true;
}

// open is tested first so that GetState is not called for a reference whose state has closed.
// Coroutines of one state share the registry and therefore compare as the same.
bool RegistryRef::SameState(lua_State* L) const { return life_->open && GetState(L).life == life_; }

// Copies of a LuaRef share one registry slot, which is released when the last of them goes.
LuaRef::LuaRef(lua_State* L, int idx) : ref_(std::make_shared<RegistryRef>(L, idx)) {}

void LuaRef::Push(lua_State* L) const {
    if (!ref_ || !ref_->PushOn(L)) lua_pushnil(L);
}

}  // namespace tavimoor::bind
