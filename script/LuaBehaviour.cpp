/*
 * Moves authored references into a script's table and carries platform callbacks back to functions
 * in that table. setFields builds the injection list from a template, Clone and RemapReferences
 * carry it over to copies, and Injection writes it into a Lua table, keeps that table and has
 * lookUpHandlers record as bits which callbacks it has functions for. The On... methods all go
 * through forward, which returns at once when the bit is clear, and HandlesPointerEvent answers
 * from the same bits, so no callback reaches a script before Injection has run. Table accesses
 * that may run metamethods, and the handlers themselves, go through ProtectedCall.
 */
#include "script/LuaBehaviour.h"

#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/world/CloneMap.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/FieldReader.h"
#include "platform/world/GameObject.h"
#include "platform/world/Template.h"

namespace tavimoor {

namespace {

constexpr InjectionKind kKinds[] = {
#define TAVIMOOR_INJECTION_KIND(name, number, component) {eInjectionType::name, #name, component},
    TAVIMOOR_INJECTION_TYPES(TAVIMOOR_INJECTION_KIND)
#undef TAVIMOOR_INJECTION_KIND
};
// The names again as the field reader takes a member list.
constexpr const char* kTypeNames[] = {
#define TAVIMOOR_INJECTION_NAME(name, number, component) #name,
    TAVIMOOR_INJECTION_TYPES(TAVIMOOR_INJECTION_NAME)
#undef TAVIMOOR_INJECTION_NAME
};
constexpr int kKindCount = static_cast<int>(std::size(kKinds));

// A member's number is its place in the list, so templates may give either.
constexpr bool numberedInOrder() {
    for (int i = 0; i < kKindCount; ++i)
        if (static_cast<int>(kKinds[i].type) != i) return false;
    return true;
}
// The lookups below use a kind's number as its index in kKinds. A gap or a swap in the list, say
// number 5 in the fifth place (index 4), stops the build here instead of returning another kind's
// name.
static_assert(numberedInOrder(), "eInjectionType numbers must count up from 0 in the order listed");

// Indexed by Callback, so the order must match that enumeration: OnPointerClick stands at index 6,
// as kPointerClick does. A name left out at the end would still compile and leave a null pointer.
constexpr const char* kCallbackNames[LuaBehaviour::kCallbackCount] = {
    "OnCollisionEnter2D", "OnCollisionExit2D", "OnTriggerEnter2D", "OnTriggerExit2D",
    "OnPointerDown", "OnPointerUp", "OnPointerClick", "OnInitializePotentialDrag", "OnBeginDrag", "OnDrag",
    "OnEndDrag", "OnLongPress", "OnScroll", "OnPointerEnter", "OnPointerExit"};

// t[k] = v as script code would write it (metamethods run); arguments t, k, v.
int assignField(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}

// t[k] read as script code would (an __index may run and raise); arguments t, k.
int readField(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// Any integer can be cast to eInjectionType, so the number is checked before it indexes kKinds:
// with 24 kinds, 0 to 23 pass, while -1 and 24 make the callers return "".
bool validType(int v) { return v >= 0 && v < kKindCount; }

}  // namespace

std::span<const InjectionKind> InjectionKinds() { return kKinds; }

std::string_view InjectionTypeName(eInjectionType type) {
    int v = static_cast<int>(type);
    return validType(v) ? kKinds[v].name : "";
}

std::string_view InjectionComponentType(eInjectionType type) {
    int v = static_cast<int>(type);
    return validType(v) ? kKinds[v].component : "";
}

const char* LuaBehaviour::CallbackName(Callback c) { return kCallbackNames[c]; }

// The copied list still refers to the original's parts until RemapReferences runs on the copy.
std::shared_ptr<platform::Component> LuaBehaviour::Clone() const {
    auto copy = std::make_shared<LuaBehaviour>(*this);
    copy->luaInst_ = {};  // a copy has filled no table yet
    // Cleared together with the table, so the copy claims no pointer events until its own
    // Injection.
    copy->handlers_ = 0;
    return copy;
}

void LuaBehaviour::RemapReferences(const platform::CloneMap& map) {
    for (auto& entry : injectionList) {
        platform::Object* original = entry.obj.get();
        if (original == nullptr) continue;
        platform::Object* copy = map(original);
        // An object that maps to itself keeps its reference. Otherwise the new reference shares
        // ownership with the copy's existing owner through weak_from_this; a shared_ptr made from
        // the bare pointer would start a second count and delete the object twice.
        if (copy != original) entry.obj = platform::Ref<platform::Object>(std::shared_ptr<platform::Object>(copy->weak_from_this().lock(), copy));
    }
}

void LuaBehaviour::Injection(const bind::LuaRef& luaInst) {
    lua_State* L = luaInst.state();
    for (const auto& entry : injectionList) {
        if (entry.name.empty()) continue;
        platform::Object* part = entry.obj.get();
        if (part == nullptr) continue;  // absent or destroyed
        // Raised only once an entry qualifies: with nothing to hand over, a nil luaInst is
        // accepted and kept, which ends all forwarding.
        if (L == nullptr) throw std::runtime_error("LuaBehaviour.Injection: no table to hand '" + entry.name + "' to");
        TAVIMOOR_STACK_CHECK(L, 0);
        int base = lua_gettop(L);
        // The assignment runs inside a C function under ProtectedCall because a __newindex may
        // raise. The stack holds the function, then table, name and part, hence 3 arguments and no
        // results.
        lua_pushcfunction(L, &assignField);
        luaInst.Push(L);
        lua_pushlstring(L, entry.name.data(), entry.name.size());
        bind::PushRaw(L, part);
        bind::detail::ProtectedCall(L, base, 3, 0);
    }
    // Reached only when every assignment succeeded, so a failure leaves the earlier table paired
    // with its own bits. The table must be stored first, as lookUpHandlers reads luaInst_.
    luaInst_ = luaInst;
    lookUpHandlers();
}

void LuaBehaviour::lookUpHandlers() {
    // Cleared before the early return and the type check, so a nil or non-table value ends up with
    // no handlers.
    handlers_ = 0;
    lua_State* L = luaInst_.state();
    if (L == nullptr) return;
    TAVIMOOR_STACK_CHECK(L, 0);
    int base = lua_gettop(L);
    luaInst_.Push(L);
    if (lua_type(L, -1) == LUA_TTABLE) {
        for (int c = 0; c < kCallbackCount; ++c) {
            // Raw reads: a lookup must not run script code (an __index that raises).
            lua_pushstring(L, kCallbackNames[c]);
            lua_rawget(L, -2);
            bool found = lua_type(L, -1) == LUA_TFUNCTION;
            lua_pop(L, 1);
            // Follows one level only: a function behind the __index table's own metatable, or
            // supplied by an __index function, is not found and its callback is not forwarded.
            // lua_getmetatable pushes nothing when there is no metatable, so the pops below stay
            // balanced.
            if (!found && lua_getmetatable(L, -1)) {  // class tables: methods behind __index
                lua_pushstring(L, "__index");
                lua_rawget(L, -2);
                if (lua_type(L, -1) == LUA_TTABLE) {
                    lua_pushstring(L, kCallbackNames[c]);
                    lua_rawget(L, -2);
                    found = lua_type(L, -1) == LUA_TFUNCTION;
                    lua_pop(L, 1);
                }
                lua_pop(L, 2);
            }
            // OnPointerClick is callback 6 and sets 1u << 6, which is 64.
            if (found) handlers_ |= 1u << c;
        }
    }
    lua_settop(L, base);
}

template <class Arg>
void LuaBehaviour::forward(Callback c, const Arg& arg) {
    // A function added to the table after Injection is not called until the next Injection, but
    // one replaced since then is, because the function itself is read anew for each event.
    if (!has(c)) return;
    lua_State* L = luaInst_.state();
    if (L == nullptr) return;
    TAVIMOOR_STACK_CHECK(L, 0);
    int base = lua_gettop(L);
    // Read in protection: a Lua error must not unwind through this C++ frame.
    lua_pushcfunction(L, &readField);
    luaInst_.Push(L);
    lua_pushstring(L, kCallbackNames[c]);
    bind::detail::ProtectedCall(L, base, 2, 1);
    if (lua_type(L, -1) != LUA_TFUNCTION) {  // the script removed it since
        lua_settop(L, base);
        return;
    }
    luaInst_.Push(L);  // function, self
    // Pushing the argument may throw with the function and self already on the stack; they are
    // dropped before the exception goes on.
    try {
        if constexpr (std::is_pointer_v<Arg>) {
            bind::PushRaw(L, arg);
        } else {
            // A copy: the event's own record lives only for this call.
            bind::PushShared(L, std::make_shared<Arg>(arg));
        }
    } catch (...) {
        lua_settop(L, base);
        throw;
    }
    bind::detail::ProtectedCall(L, base, 2, 0);
}

void LuaBehaviour::OnCollisionEnter2D(const platform::Collision2D& c) { forward(kCollisionEnter2D, c); }
void LuaBehaviour::OnCollisionExit2D(const platform::Collision2D& c) { forward(kCollisionExit2D, c); }
void LuaBehaviour::OnTriggerEnter2D(platform::Collider2D* other) { forward(kTriggerEnter2D, other); }
void LuaBehaviour::OnTriggerExit2D(platform::Collider2D* other) { forward(kTriggerExit2D, other); }
void LuaBehaviour::OnPointerDown(platform::PointerEventData& d) { forward(kPointerDown, d); }
void LuaBehaviour::OnPointerUp(platform::PointerEventData& d) { forward(kPointerUp, d); }
void LuaBehaviour::OnPointerClick(platform::PointerEventData& d) { forward(kPointerClick, d); }
void LuaBehaviour::OnInitializePotentialDrag(platform::PointerEventData& d) { forward(kInitializePotentialDrag, d); }
void LuaBehaviour::OnBeginDrag(platform::PointerEventData& d) { forward(kBeginDrag, d); }
void LuaBehaviour::OnDrag(platform::PointerEventData& d) { forward(kDrag, d); }
void LuaBehaviour::OnEndDrag(platform::PointerEventData& d) { forward(kEndDrag, d); }
void LuaBehaviour::OnLongPress(platform::PointerEventData& d) { forward(kLongPress, d); }
void LuaBehaviour::OnScroll(platform::PointerEventData& d) { forward(kScroll, d); }
void LuaBehaviour::OnPointerEnter(platform::PointerEventData& d) { forward(kPointerEnter, d); }
void LuaBehaviour::OnPointerExit(platform::PointerEventData& d) { forward(kPointerExit, d); }

// One function of a group is enough: a table with only OnPointerUp accepts PressHandler, and
// forward then ignores the press because the OnPointerDown bit is clear.
bool LuaBehaviour::HandlesPointerEvent(const std::type_info& handler) const {
    if (handler == typeid(platform::PressHandler)) return has(kPointerDown) || has(kPointerUp);
    if (handler == typeid(platform::ClickHandler)) return has(kPointerClick);
    if (handler == typeid(platform::DragHandler))
        return has(kDrag) || has(kBeginDrag) || has(kEndDrag) || has(kInitializePotentialDrag);
    if (handler == typeid(platform::LongPressHandler)) return has(kLongPress);
    if (handler == typeid(platform::ScrollHandler)) return has(kScroll);
    if (handler == typeid(platform::HoverHandler)) return has(kPointerEnter) || has(kPointerExit);
    return false;
}

namespace {

// "injectionList": [ { "type": "EButton" | 3, "name": "btnOk", "obj": {"ref": "Win/Ok"} }, ... ].
// Without "component" in the reference, the part is the object's component of the entry's kind
// (the object itself for Choose and ESceneObject).
void setFields(LuaBehaviour& behaviour, platform::FieldReader& r) {
    std::vector<InjectionInfo> entries;
    const bool present = r.entries("injectionList", [&](platform::FieldReader& e) {
        InjectionInfo& entry = entries.emplace_back();
        e.enumeration("type", entry.type, kTypeNames);
        e.text("name", entry.name);
        bool given = false;
        platform::GameObject* go = e.object("obj", given);
        // The entry stays in the list with its name and an empty reference, which Injection skips.
        if (go == nullptr) return;  // none, or a path that names nothing (the context has warned)
        const nlohmann::json& obj = *e.find("obj");
        platform::Object* part = go;
        const std::string_view kind = InjectionComponentType(entry.type);
        // An explicit component wins over the entry's type, and the two are not compared.
        if (obj.contains("component")) {
            part = e.context().ComponentRef(obj);
        } else if (!kind.empty()) {
            part = go->GetComponent(kind);
            if (part == nullptr) e.fail("obj", "a reference to an object with a " + std::string(kind));
        }
        if (part != nullptr)
            entry.obj = platform::Ref<platform::Object>(std::shared_ptr<platform::Object>(part->weak_from_this().lock(), part));
    });
    // The list is replaced as a whole, and a template without the field leaves it as it was.
    if (present) behaviour.injectionList = std::move(entries);
}

}  // namespace

void RegisterScriptComponents() {
    platform::ComponentRegistry::Register("LuaBehaviour", [] { return std::make_shared<LuaBehaviour>(); },
                                          platform::ReadFieldsWith("LuaBehaviour", &setFields));
}

}  // namespace tavimoor
