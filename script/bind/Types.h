#pragma once
// The binding library's model of a Lua state: which C++ types it knows, what their members are, and
// how a script value that stands for a host value is laid out. Registration (Module.h) fills it,
// the conversions (Runtime.h) and the metamethods (Runtime.cpp) read it.
//
// Everything here belongs to one lua_State and dies with it: a BindState lives in a full userdata
// in the registry whose finalizer runs last when the state is closed (it is the oldest finalizable
// object the library creates), so every closure and handle that points into it is gone first.
#include <lua.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace platform {
class Object;
}

namespace tavimoor::bind {

// Identifies a C++ type without RTTI: the address of a per-type tag.
using TypeKey = const void*;
template <class T>
struct TypeTag {
    static constexpr char id = 0;
};
template <class T>
constexpr TypeKey KeyOf() {
    return &TypeTag<std::remove_cv_t<T>>::id;
}

enum class Kind : uint8_t {
    Unregistered,  // seen in a signature or pushed, not registered yet
    Class,         // reference semantics: userdata holding shared ownership
    Value,         // copied by value into the userdata
    Enum,          // crosses as a Lua integer
    Container,     // std::vector / std::map handed over as an indexable object
};

struct TypeInfo;
struct Method;
struct BindState;
class Module;

// One candidate of an overloaded function. Call first checks the Lua types of the nargs arguments
// (no conversion, no allocation) and answers kNoMatch when they do not fit; otherwise it converts
// them, calls the C++ function (which may throw) and answers the number of results pushed.
struct Candidate {
    static constexpr int kNoMatch = -1;
    virtual ~Candidate() = default;
    virtual int Call(lua_State* L, int nargs) const = 0;
    // The parameters and result as scripts see them, each a label ("string", "integer?",
    // "Vector3"; result empty when nothing is returned), without the object itself when skipSelf
    // (instance methods); nullopt for a candidate that checks its own arguments. For the surface
    // reference and the editor annotations.
    struct Labels {
        std::vector<std::string> params;
        std::string result;
    };
    virtual std::optional<Labels> Describe(const BindState& state, bool skipSelf) const { return std::nullopt; }
    // The same as one text: "(string, integer?) -> Vector3", or "(...)".
    std::string DescribeText(const BindState& state, bool skipSelf) const;
    // The parameters' labels alone, in order (empty when unknown).
    std::vector<std::string> Params(const BindState& state, bool skipSelf) const {
        std::optional<Labels> labels = Describe(state, skipSelf);
        return labels ? std::move(labels->params) : std::vector<std::string>{};
    }
    // Entry point for a name whose only candidate this is (upvalue 1: this candidate): skips the
    // dispatch loop and the virtual call, and touches nothing but the candidate itself. Falls back
    // to the loop over `method` once more candidates are added (alone is then false).
    lua_CFunction direct = nullptr;
    const Method* method = nullptr;
    bool alone = true;
    bool instance = false;
};

// Every overload registered under one name. Registering the name again appends a candidate; the
// first candidate (in registration order) whose parameters match the Lua arguments is called.
struct Method {
    std::string fullName;  // "FileHelper.WriteFile"; for constructors the type's full name
    bool instance = false;
    bool constructor = false;
    std::vector<std::unique_ptr<Candidate>> overloads;
    int closure = LUA_NOREF;  // reflective types: the function scripts get for this name
    const TypeInfo* owner = nullptr;  // the type that declares it
};

// A property or field. self is the object adjusted to the declaring type (nullptr for statics).
// set reads the value at stack index valueIndex and throws when it has the wrong type.
struct Property {
    std::string fullName;  // "GameMain.OpenBGM"
    int (*get)(lua_State* L, void* self, const Property& p) = nullptr;
    void (*set)(lua_State* L, void* self, int valueIndex, const Property& p) = nullptr;
    std::shared_ptr<void> getter;  // the type-erased callables get/set cast back
    std::shared_ptr<void> setter;
    // Properties of a destroyed engine object raise, as the engine's own would; plain fields stay
    // readable and writable (they are the host object's data, which outlives the destruction).
    bool needsAlive = true;
    // The value's type as scripts see it (for the surface reference).
    std::string (*describe)(const BindState& state) = nullptr;
    const TypeInfo* owner = nullptr;  // the type that declares it
};

struct BaseLink {
    TypeInfo* base;
    void* (*up)(void* derived);  // Derived* -> Base*, as static_cast would adjust it
};

struct TypeInfo {
    TypeKey key = nullptr;
    Kind kind = Kind::Unregistered;
    std::string name;              // full name under Host, e.g. "UIManager.sUIInfo"
    int metatable = LUA_NOREF;     // metatable of values of this type
    int members = LUA_NOREF;       // name -> function (method) or light userdata (Property*)
    int typeObject = LUA_NOREF;    // Host.<name>: an empty table whose reads go to `statics`; enums: members
    int statics = LUA_NOREF;       // static methods, constants, nested types (not for enums)
    int staticProps = LUA_NOREF;   // name -> light userdata (Property*)
    std::vector<BaseLink> bases;
    std::unordered_map<std::string, std::unique_ptr<Method>> methods;  // instance and meta
    std::unordered_map<std::string, std::unique_ptr<Method>> staticMethods;
    std::unordered_map<std::string, std::unique_ptr<Property>> properties;
    std::unordered_map<std::string, std::unique_ptr<Property>> staticProperties;
    std::unique_ptr<Method> constructor;
    // Reflective types keep their members out of the Lua tables: every access looks the name up in
    // the maps above (Module::Reflect). Slower than a table read, and the same members.
    bool reflective = false;
    // Names registered without a C++ signature: hand-written functions and constants.
    std::vector<std::string> rawStatics, rawMethods, constants;
    void (*destroy)(void* box) = nullptr;  // runs the C++ destructor of a box of this type
    // Declared by a registration that has not run yet (Module::Lazily): the first value of this
    // type that crosses runs it.
    bool lazy = false;
    // Declared under a FiniteNumbers rule (Module.h): every member, whoever registers it, refuses
    // numbers that are not finite or beyond platform::kMaxMagnitude before it runs.
    bool finiteNumbers = false;
};

// The common head of every userdata the library creates. Checked by magic and size before use, so
// userdata of other libraries (sockets, pb) is never mistaken for a host value.
inline constexpr uint32_t kBoxMagic = 0x7a4b1d03;
struct Box {
    uint32_t magic = kBoxMagic;
    TypeInfo* type = nullptr;
    void* ptr = nullptr;                  // the object, as the C++ type `type` stands for
    platform::Object* object = nullptr;   // set for engine objects: destroy-aware
    void* identity = nullptr;             // complete-object address, key of the identity cache
    // A container field of a type under the finite-number rule (Module.h): its elements are held
    // to the rule as the field itself is.
    bool finiteNumbers = false;
};

// A handle: shares ownership of a host object.
struct HandleBox : Box {
    std::shared_ptr<void> owner;
};

// A value: the C++ value lives inside the userdata.
template <class T>
struct ValueBox : Box {
    T value;
};

// Survives the Lua state for as long as a C++ callback refers to it: after the state closes,
// `open` is false and nothing touches the state again. Registry references dropped on another
// thread wait in `pending` until the next Maintain.
struct StateLife {
    lua_State* L = nullptr;
    std::thread::id owner;
    std::atomic<bool> open{true};
    std::mutex pendingMutex;
    std::vector<int> pending;
    std::atomic<bool> hasPending{false};  // lets Maintain skip the lock when nothing waits

    void Release(int ref);
};

// Registrations that run on first use (Module::Lazily). Every group is surveyed once when it is
// added: the survey notes the root names (the first segment of a full name: "UIManager" for
// "UIManager.sUIInfo") and C++ types it declares, and registers nothing. A root is registered by
// running, in the order they were added, every group that declares something under it, with only
// that root's declarations taking effect.
struct LazyRegistry {
    struct Root {
        std::vector<uint16_t> groups;  // indexes into `groups`, ascending
        bool done = false;              // registered (or being registered)
        uint32_t pass = 0;              // the registration pass that takes this root
    };
    // Lookup by std::string_view without building a std::string.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::vector<void (*)(Module&)> groups;
    std::unordered_map<std::string, Root, NameHash, std::equal_to<>> roots;
    std::unordered_map<TypeKey, Root*> rootOfKey;              // node addresses are stable
    std::unordered_map<std::type_index, Root*> rootOfTypeId;   // polymorphic classes
    size_t pending = 0;                                        // roots not done
    uint32_t passes = 0;
};

struct BindState {
    lua_State* L = nullptr;  // the main thread
    std::unordered_map<TypeKey, std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::type_index, TypeInfo*> byTypeId;  // registered polymorphic classes
    std::shared_ptr<StateLife> life = std::make_shared<StateLife>();
    int hostRef = LUA_NOREF;
    std::unique_ptr<LazyRegistry> lazy;  // made by the first Module::Lazily
    // Handles made since the last Maintain: while scripts make none, no host value can have
    // become garbage faster than the collector's own pace notices.
    uint64_t newHandles = 0;
};

}  // namespace tavimoor::bind
