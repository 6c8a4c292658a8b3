#pragma once
// Registration of host types under the global root table `Host`. A surface file reads like the
// list of members scripts see:
//
//   bind::Module host(L);
//   host.Class<GameMain>("GameMain")
//       .Base<platform::Component>()
//       .StaticProperty("Instance", &GameMain::GetInstance)
//       .StaticProperty("Language", &GameMain::GetLanguage, &GameMain::SetLanguage)
//       .Function("ReStart", &GameMain::ReStart)
//       .Property("OpenBGM", &GameMain::GetOpenBGM, &GameMain::SetOpenBGM)
//       .Field("IpIndex", &GameMain::IpIndex);
//   host.Enum<GameMain::eEditorMode>("GameMain.eEditorMode", {{"Close", GameMain::eEditorMode::Close}});
//   host.Class<FileHelper>("FileHelper")
//       .StaticFunction("WriteFile", bind::Overload<void(const std::string&, const std::string&)>(&FileHelper::WriteFile))
//       .StaticFunction("WriteFile", bind::Overload<void(const std::string&, const std::vector<uint8_t>&)>(&FileHelper::WriteFile));
//   host.Class<ConfigReader>("ConfigReader").Constructor<>();
//
// What scripts get:
//   Host.<FullName>            the type object: an empty table whose __index is a table of the
//                              static methods, nested types and constants (found by the VM without
//                              calling C); static properties through that table's metatable, then
//                              the statics of the registered bases (Host.GameObject.Destroy for a
//                              static of Object); calling it constructs; pairs() walks the members.
//                              Constants may be reassigned by scripts; static methods and nested
//                              types may not ("cannot assign to method T.m", "cannot assign to type
//                              T.N"), so no script can delete what other scripts rely on; anything
//                              else raises when assigned, as below.
//   obj:Method(...), obj.Prop  instance members, found in the type or its registered bases
//   Host.X.eY.Member           an enumeration member (an integer). The enumeration is read-only,
//                              pairs() walks its members, and Host.X.eY.__CastFrom(v) turns an
//                              integral number (any, as a C++ cast would) or a member's name into
//                              a value and raises on anything else.
//   Host.Vector3(1, 2, 3)      value types: Host.T(...) or Host.T.New(...) build a copy
// Overloads: registering a name again adds a candidate; the first candidate (in registration
// order) whose parameters all match the Lua arguments runs, with exactly as many arguments as it
// has parameters (std::optional parameters may be left out at the end). No match raises
// "invalid arguments to T.m!" (constructors: "invalid arguments to T constructor!").
// Reading a member that does not exist gives nil; assigning one, or assigning a read-only
// property, raises an error naming it. Using an instance member of a destroyed engine object
// raises "T.m called on a destroyed object" ("... read on ...", "... assigned on ..." for
// properties); fields (Field, ReadOnlyField) stay usable, like the plain data members they are.
//
// Callables: member function pointers (const or not), free function pointers and lambdas. An
// instance member written as a lambda takes the object first, by reference:
// [](GameMain& g, int x) {...} (a pointer would also accept nil).
// Registration may happen in any order; a type mentioned before it is registered is resolved when
// a value of it first crosses. Everything here runs on the thread that owns the Lua state.
#include "script/bind/Describe.h"
#include "script/bind/Runtime.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tavimoor::bind {

// Picks one of several overloaded C++ functions by its signature:
//   Overload<void(const std::string&)>(&FileHelper::WriteFile)     static / free function
//   Overload<int(int) const>(&Foo::Get)                            member function
template <class Sig>
constexpr Sig* Overload(Sig* f) {
    return f;
}
template <class Sig, class C>
constexpr auto Overload(Sig C::*f) {
    return f;
}

namespace detail {

// Signature of a callable, with the object first for member function pointers.
template <class F>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
#define TAVIMOOR_BIND_MEMBER_TRAITS(QUAL, SELF) \
    template <class C, class R, class... A>     \
    struct FnTraits<R (C::*)(A...) QUAL> {      \
        using Ret = R;                          \
        using Args = std::tuple<SELF, A...>;    \
    };
TAVIMOOR_BIND_MEMBER_TRAITS(, C&)
TAVIMOOR_BIND_MEMBER_TRAITS(const, const C&)
TAVIMOOR_BIND_MEMBER_TRAITS(noexcept, C&)
TAVIMOOR_BIND_MEMBER_TRAITS(const noexcept, const C&)
TAVIMOOR_BIND_MEMBER_TRAITS(&, C&)
TAVIMOOR_BIND_MEMBER_TRAITS(const&, const C&)
#undef TAVIMOOR_BIND_MEMBER_TRAITS

// operator() of a lambda: the lambda's own object is not a parameter.
template <class F>
struct CallOperator;
#define TAVIMOOR_BIND_CALL_TRAITS(QUAL)      \
    template <class L, class R, class... A> \
    struct CallOperator<R (L::*)(A...) QUAL> { \
        using Ret = R;                       \
        using Args = std::tuple<A...>;       \
    };
TAVIMOOR_BIND_CALL_TRAITS()
TAVIMOOR_BIND_CALL_TRAITS(const)
TAVIMOOR_BIND_CALL_TRAITS(noexcept)
TAVIMOOR_BIND_CALL_TRAITS(const noexcept)
#undef TAVIMOOR_BIND_CALL_TRAITS

template <class F, class = void>
struct Signature : CallOperator<decltype(&F::operator())> {};
template <class F>
struct Signature<F, std::enable_if_t<std::is_pointer_v<F> || std::is_member_function_pointer_v<F>>>
    : FnTraits<F> {};

template <class F, class R, class Args>
class FunctionOverload;

template <class F, class R, class... A>
class FunctionOverload<F, R, std::tuple<A...>> final : public Candidate {
public:
    explicit FunctionOverload(F f) : f_(std::move(f)) { direct = &Guarded<&Direct>; }

    int Call(lua_State* L, int nargs) const override { return CallImpl(L, nargs); }

    std::optional<Labels> Describe(const BindState& state, bool skipSelf) const override {
        Labels labels{{LabelOf<A>(state)...}, {}};
        if (skipSelf && !labels.params.empty()) labels.params.erase(labels.params.begin());
        if constexpr (!std::is_void_v<R>) labels.result = LabelOf<R>(state);
        return labels;
    }

    static int Direct(lua_State* L) {
        const auto& self = *static_cast<const FunctionOverload*>(lua_touserdata(L, lua_upvalueindex(1)));
        if (!self.alone) return CallMethodOf(L, *self.method);
        int nargs = lua_gettop(L);
        if (self.instance) CheckSelfAlive(L, *self.method, nargs);
        int results = self.CallImpl(L, nargs);
        if (results == kNoMatch) ThrowInvalidArguments(*self.method);
        return results;
    }

private:
    int CallImpl(lua_State* L, int nargs) const {
        return [&]<size_t... I>(std::index_sequence<I...>) -> int {
            if (nargs > int(sizeof...(A)) || !(Param<A>::Is(L, int(I) + 1) && ...)) return kNoMatch;
            if constexpr ((Finite<std::remove_cvref_t<A>>::kHas || ...)) {
                if (method && method->owner && method->owner->finiteNumbers) (CheckArgument<A>(L, int(I) + 1), ...);
            }
            if constexpr (std::is_void_v<R>) {
                std::invoke(f_, Param<A>::To(L, int(I) + 1)...);
                return 0;
            } else {
                PushResult<R>(L, std::invoke(f_, Param<A>::To(L, int(I) + 1)...));
                return 1;
            }
        }(std::index_sequence_for<A...>{});
    }

    // Argument idx as scripts count it: an instance method's object is not one of them.
    template <class P>
    void CheckArgument(lua_State* L, int idx) const {
        if constexpr (Finite<std::remove_cvref_t<P>>::kHas) {
            const int shown = instance ? idx - 1 : idx;
            CheckFinite<P>(L, idx, "argument #" + std::to_string(shown) + " of " + method->fullName);
        }
    }

    F f_;
};

template <class F>
std::unique_ptr<Candidate> MakeOverload(F f) {
    using S = Signature<F>;
    return std::make_unique<FunctionOverload<F, typename S::Ret, typename S::Args>>(std::move(f));
}

// Registration steps that do not depend on C++ types (Module.cpp).
TypeInfo& DeclareType(lua_State* L, TypeInfo& type, std::string_view fullName, Kind kind);
void AddMethod(lua_State* L, TypeInfo& type, std::string_view name, bool instance,
               std::unique_ptr<Candidate> overload);
void AddMetaMethod(lua_State* L, TypeInfo& type, std::string_view name,
                   std::unique_ptr<Candidate> overload);
void AddConstructor(lua_State* L, TypeInfo& type, std::unique_ptr<Candidate> overload);
void AddRawFunction(lua_State* L, TypeInfo& type, std::string_view name, bool instance, lua_CFunction fn);
void AddProperty(lua_State* L, TypeInfo& type, std::string_view name, bool instance,
                 std::unique_ptr<Property> property);
void AddBase(lua_State* L, TypeInfo& type, TypeInfo& base, void* (*up)(void*));
void AddConstant(lua_State* L, TypeInfo& type, std::string_view name);  // value on top, popped
void AddEnumMember(lua_State* L, TypeInfo& type, std::string_view name, lua_Integer value);
void RegisterDynamicType(lua_State* L, TypeInfo& type, const std::type_info& id);

template <class G>
using GetterResult = typename Signature<G>::Ret;

template <class S>
using SetterValue = std::tuple_element_t<std::tuple_size_v<typename Signature<S>::Args> - 1,
                                         typename Signature<S>::Args>;

}  // namespace detail

template <class T>
class ClassBuilder {
public:
    ClassBuilder(lua_State* L, TypeInfo& type) : L_(L), type_(&type) {}
    // A builder whose calls do nothing: what a lazy registration's survey, or its run for another
    // root, gets (Module::Lazily).
    explicit ClassBuilder(lua_State* L) : L_(L), type_(nullptr) {}

    // Instances of T also have the members of B (B may be registered later).
    template <class B>
    ClassBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>, "Base<B>() needs B to be a base class of T");
        if (!type_) return *this;  // a builder of a registration that does not take this type
        detail::AddBase(L_, *type_, TypeFor<B>(L_), [](void* p) -> void* {
            return static_cast<B*>(static_cast<T*>(p));
        });
        return *this;
    }

    // Calling the type object with matching arguments builds a T (std::make_shared<T>(args...),
    // or a copy for value types).
    template <class... A>
    ClassBuilder& Constructor() {
        if (!type_) return *this;
        if constexpr (IsValueType<T>::value) {
            detail::AddConstructor(L_, *type_, detail::MakeOverload([](A... a) -> T {
                if constexpr (std::is_constructible_v<T, A...>) {
                    return T(std::forward<A>(a)...);
                } else {
                    return T{std::forward<A>(a)...};
                }
            }));
        } else {
            detail::AddConstructor(L_, *type_, detail::MakeOverload([](A... a) {
                return std::make_shared<T>(std::forward<A>(a)...);
            }));
        }
        return *this;
    }

    // A constructor written as a factory: a callable returning std::shared_ptr<T> (or T).
    template <class F>
    ClassBuilder& Constructor(F factory) {
        if (!type_) return *this;
        detail::AddConstructor(L_, *type_, detail::MakeOverload(std::move(factory)));
        return *this;
    }

    // An instance method: a member function of T (or of a base), or a callable taking T& first.
    template <class F>
    ClassBuilder& Function(std::string_view name, F f) {
        if (!type_) return *this;
        detail::AddMethod(L_, *type_, name, true, detail::MakeOverload(std::move(f)));
        return *this;
    }

    // A static method: a free/static function or a callable.
    template <class F>
    ClassBuilder& StaticFunction(std::string_view name, F f) {
        if (!type_) return *this;
        detail::AddMethod(L_, *type_, name, false, detail::MakeOverload(std::move(f)));
        return *this;
    }

    // A hand-written instance method (the object is argument 1); wrap its body in Guarded.
    ClassBuilder& RawFunction(std::string_view name, lua_CFunction f) {
        if (!type_) return *this;
        detail::AddRawFunction(L_, *type_, name, true, f);
        return *this;
    }

    // A hand-written static method.
    ClassBuilder& RawStaticFunction(std::string_view name, lua_CFunction f) {
        if (!type_) return *this;
        detail::AddRawFunction(L_, *type_, name, false, f);
        return *this;
    }

    // A metamethod of the instances ("__add", "__eq", "__tostring", ...), overloadable as above.
    template <class F>
    ClassBuilder& MetaMethod(std::string_view name, F f) {
        if (!type_) return *this;
        detail::AddMetaMethod(L_, *type_, name, detail::MakeOverload(std::move(f)));
        return *this;
    }

    // A read-only instance property: getter is `R (T::*)() const` or a callable `R(const T&)`.
    template <class G>
    ClassBuilder& Property(std::string_view name, G getter) {
        return AddProperty<true>(name, std::move(getter), nullptr);
    }

    // A read-write instance property: setter is `void (T::*)(V)` or a callable `void(T&, V)`.
    template <class G, class S>
    ClassBuilder& Property(std::string_view name, G getter, S setter) {
        return AddProperty<true>(name, std::move(getter), std::move(setter));
    }

    // A read-write field (read-only when the member is const).
    template <class M, class C>
    ClassBuilder& Field(std::string_view name, M C::*field) {
        static_assert(std::is_base_of_v<C, T>, "the field belongs to another class");
        if constexpr (std::is_const_v<M>) {
            return ReadOnlyField(name, field);
        } else {
            return Property(name, FieldGetter<M, C>{field}, [field](T& self, M value) { self.*field = std::move(value); });
        }
    }

    // A field scripts may only read.
    template <class M, class C>
    ClassBuilder& ReadOnlyField(std::string_view name, M C::*field) {
        return Property(name, FieldGetter<const M, C>{field});
    }

    // A read-only static property: getter is `R()` (function pointer or callable).
    template <class G>
    ClassBuilder& StaticProperty(std::string_view name, G getter) {
        return AddProperty<false>(name, std::move(getter), nullptr);
    }

    // A read-write static property: setter is `void(V)`.
    template <class G, class S>
    ClassBuilder& StaticProperty(std::string_view name, G getter, S setter) {
        return AddProperty<false>(name, std::move(getter), std::move(setter));
    }

    // A read-write static field (a pointer to a static or global variable).
    template <class V>
    ClassBuilder& StaticField(std::string_view name, V* variable) {
        if constexpr (std::is_const_v<V>) {
            return StaticProperty(name, [variable]() -> const V& { return *variable; });
        } else {
            return StaticProperty(
                name, [variable]() -> const V& { return *variable; },
                [variable](V value) { *variable = std::move(value); });
        }
    }

    // A constant stored as a plain field of the type object (read like a static, costs nothing).
    template <class V>
    ClassBuilder& Constant(std::string_view name, const V& value) {
        if (!type_) return *this;
        Push(L_, value);
        detail::AddConstant(L_, *type_, name);
        return *this;
    }

    // The type being registered; nullptr for a builder that registers nothing.
    TypeInfo* type() const { return type_; }

private:
    template <bool kInstance, class G, class S>
    ClassBuilder& AddProperty(std::string_view name, G getter, S setter) {
        if (!type_) return *this;
        auto property = std::make_unique<::tavimoor::bind::Property>();
        property->getter = std::make_shared<G>(std::move(getter));
        property->get = &GetProperty<kInstance, G>;
        property->needsAlive = !IsFieldGetter<G>::value;
        property->describe = [](const BindState& s) { return LabelOf<detail::GetterResult<G>>(s); };
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            property->setter = std::make_shared<S>(std::move(setter));
            property->set = &SetProperty<kInstance, S>;
        }
        detail::AddProperty(L_, *type_, name, kInstance, std::move(property));
        return *this;
    }

    // Reads a field. A field holding a host class (without shared_from_this) or a container is
    // handed out as a handle to the field itself, sharing ownership of the enclosing object, so
    // obj.info.UIType = x and obj.list:Add(x) change the object, as with reference-typed fields.
    template <class M, class C>
    struct FieldGetter {
        using D = std::remove_cv_t<M>;
        static constexpr bool kShared =
            IsContainer<D>::value || (kIsObjectClass<D> && !requires(D* p) { p->shared_from_this(); });
        M C::*field;
        const M& operator()(const T& self) const { return self.*field; }
    };
    template <class G>
    struct IsFieldGetter : std::false_type {};
    template <class M, class C>
    struct IsFieldGetter<FieldGetter<M, C>> : std::true_type {};
    template <class G>
    struct IsSharedField : std::false_type {};
    template <class M, class C>
    struct IsSharedField<FieldGetter<M, C>> : std::bool_constant<FieldGetter<M, C>::kShared> {};

    template <bool kInstance, class G>
    static int GetProperty(lua_State* L, void* self, const ::tavimoor::bind::Property& p) {
        const G& g = *static_cast<const G*>(p.getter.get());
        using R = detail::GetterResult<G>;
        if constexpr (kInstance && IsSharedField<G>::value) {
            using D = std::remove_cvref_t<R>;
            D& member = const_cast<D&>(g(*static_cast<T*>(self)));
            Box* box = ToBox(L, 1);  // the enclosing object (__index's self)
            if (box && box->type->kind != Kind::Value) {
                detail::PushSharedImpl(L, std::shared_ptr<D>(static_cast<HandleBox*>(box)->owner, &member), false);
                if constexpr (IsContainer<D>::value) {
                    if (p.owner && p.owner->finiteNumbers) ToBox(L, -1)->finiteNumbers = true;
                }
            } else {
                PushResult<R>(L, member);
            }
        } else if constexpr (kInstance) {
            PushResult<R>(L, std::invoke(g, *static_cast<T*>(self)));
        } else {
            PushResult<R>(L, std::invoke(g));
        }
        return 1;
    }

    template <bool kInstance, class S>
    static void SetProperty(lua_State* L, void* self, int idx, const ::tavimoor::bind::Property& p) {
        using V = detail::SetterValue<S>;
        if (!Param<V>::Is(L, idx)) throw std::runtime_error("invalid value for " + p.fullName + "!");
        if constexpr (Finite<std::remove_cvref_t<V>>::kHas) {
            if (p.owner && p.owner->finiteNumbers) CheckFinite<V>(L, idx, p.fullName);
        }
        const S& s = *static_cast<const S*>(p.setter.get());
        if constexpr (kInstance) {
            std::invoke(s, *static_cast<T*>(self), Param<V>::To(L, idx));
        } else {
            std::invoke(s, Param<V>::To(L, idx));
        }
    }

    lua_State* L_;
    TypeInfo* type_;
};

namespace detail {
// What a Module registers: everything (no scope), nothing while it surveys a lazy group, or the
// roots of one registration pass.
struct LazyScope {
    bool survey = false;
    uint16_t group = 0;  // survey: the group surveyed
    uint32_t pass = 0;   // otherwise: the pass whose roots take effect
};
// Whether a declaration of `fullName` (C++ type `key`) takes effect under `scope`; notes it when
// surveying. `dynamicId` is the typeid of a polymorphic class, else nullptr.
bool Admit(lua_State* L, const LazyScope* scope, std::string_view fullName, TypeKey key,
           const std::type_info* dynamicId);
// Runs one lazy group under `scope`.
void RunLazyGroup(lua_State* L, void (*registration)(Module&), const LazyScope& scope);
}  // namespace detail

class Module {
public:
    // Opens the binding library on L if needed and creates the global `Host` root once.
    explicit Module(lua_State* L);

    // Registers (or reopens, to add members) the host class T under its full name, e.g.
    // "UIManager.sUIInfo". Instances are handles sharing ownership of the object.
    template <class T>
    ClassBuilder<T> Class(std::string_view fullName) {
        static_assert(!IsValueType<T>::value, "use Value<T>() for value types");
        return Declare<T>(fullName, Kind::Class, false);
    }

    // Registers a class for reflective access: the same builder and the same members as Class,
    // but its methods and properties are looked up by name in the type's own records on every use
    // instead of being placed in Lua tables. For the host types scripts reach seldom; one
    // mechanism, no per-type code beyond the declarations.
    template <class T>
    ClassBuilder<T> Reflect(std::string_view fullName) {
        return Declare<T>(fullName, Kind::Class, true);
    }

    // Registers a value type (declared with IsValueType): copied whenever it crosses. Its
    // constructors are reachable as Host.T(...) and Host.T.New(...).
    template <class T>
    ClassBuilder<T> Value(std::string_view fullName) {
        static_assert(IsValueType<T>::value, "declare the type with TAVIMOOR_BIND_VALUE_TYPE first");
        return Declare<T>(fullName, Kind::Value, false);
    }

    // Registers an enumeration: its members as integers by name, and __CastFrom.
    template <class E>
    Module& Enum(std::string_view fullName, std::initializer_list<std::pair<std::string_view, E>> members) {
        static_assert(std::is_enum_v<E>);
        if (!detail::Admit(L_, scope_, fullName, KeyOf<E>(), nullptr)) return *this;
        TypeInfo& type = detail::DeclareType(L_, TypeFor<E>(L_), fullName, Kind::Enum);
        for (const auto& [name, value] : members) {
            detail::AddEnumMember(L_, type, name, static_cast<lua_Integer>(value));
        }
        return *this;
    }

    // Registers what `registration` declares when it is first needed instead of now. It runs
    // once at once as a survey, which notes the names and C++ types it declares and registers
    // nothing (its builder calls do nothing, so it must do nothing but declare); then, for one
    // root name (the first segment of a full name) at a time, when a script reads or assigns
    // Host.<root>, when pairs() walks Host, when a value of one of its types crosses into Lua,
    // when another type names one of its types as a base, or when RegisterPending runs. Scripts
    // see the same members, overloads and errors as with eager registration; only the work moves
    // to first use. Groups added in a row behave as one eager registration in that order.
    Module& Lazily(void (*registration)(Module&));

    // Runs every registration still waiting (for whatever walks all registered types).
    static void RegisterPending(lua_State* L);

    lua_State* state() const { return L_; }

private:
    Module(lua_State* L, const detail::LazyScope* scope) : L_(L), scope_(scope) {}
    friend void detail::RunLazyGroup(lua_State* L, void (*registration)(Module&), const detail::LazyScope& scope);

    template <class T>
    ClassBuilder<T> Declare(std::string_view fullName, Kind kind, bool reflective) {
        const std::type_info* dynamicId = nullptr;
        if constexpr (std::is_polymorphic_v<T>) dynamicId = &typeid(T);
        if (!detail::Admit(L_, scope_, fullName, KeyOf<T>(), dynamicId)) return ClassBuilder<T>(L_);
        TypeInfo& declared = TypeFor<T>(L_);
        if (reflective) declared.reflective = true;
        TypeInfo& type = detail::DeclareType(L_, declared, fullName, kind);
        if (finiteNumbers_ && kind == Kind::Class) type.finiteNumbers = true;
        if constexpr (std::is_polymorphic_v<T>) {
            if (kind == Kind::Class) detail::RegisterDynamicType(L_, type, typeid(T));
        }
        return ClassBuilder<T>(L_, type);
    }

    friend class FiniteNumbers;
    lua_State* L_;
    const detail::LazyScope* scope_ = nullptr;
    bool finiteNumbers_ = false;
};

// The finite-number rule of a module: while it lives, every class `host` declares (not value
// types, whose maths may pass through infinities) refuses, in every member, a number that is not
// finite or lies beyond ±platform::kMaxMagnitude: a float or double argument or assigned value,
// a component of a vector, colour, quaternion, rectangle, bounds or ray, an element of a list of
// them, and an element stored into a list field of the type (Box::finiteNumbers). The member does
// not run, so the object stays as it was, and the script gets "invalid value for argument #1 of
// Rigidbody2D.AddForce: nan is not a finite number" (for an assignment: "invalid value for
// Rigidbody2D.velocity: ..."), the wording of platform/core/InvalidValue.h. The rule sits on the type, so members that any registration adds
// to such a type later are held to it too. Declare one at the top of a registration function:
//   void RegisterPlatformPhysics(bind::Module& host) {
//       const bind::FiniteNumbers finite(host);
class FiniteNumbers {
public:
    explicit FiniteNumbers(Module& host) : host_(host), was_(host.finiteNumbers_) { host.finiteNumbers_ = true; }
    ~FiniteNumbers() { host_.finiteNumbers_ = was_; }
    FiniteNumbers(const FiniteNumbers&) = delete;
    FiniteNumbers& operator=(const FiniteNumbers&) = delete;

private:
    Module& host_;
    bool was_;
};

// Registers the platform value types (Vector2/3/4, Vector3Int, Color, Quaternion, Rect, Bounds, Ray, Ray2D)
// with their fields, constructors, equality and text form. Module does it when it opens a state.
void RegisterValueTypes(Module& host);

}  // namespace tavimoor::bind
