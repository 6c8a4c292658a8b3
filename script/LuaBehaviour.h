#pragma once
// The script component: a list of named parts of a scene or window (objects and their components),
// authored with the object, that a script copies into its own table with Injection, so the script
// can write self.<name> for each part.
//
// It also forwards the platform's callbacks to the table last filled: the contact callbacks of 2D
// physics and the pointer events of the event system reach the table's functions of the same
// names, called as methods (tbl:OnPointerClick(eventData)). Which of them the table has is looked
// up once, at Injection; the event system passes over this component for pointer events the table
// has no function for, so a script component never swallows a click meant for an object above it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/physics/Physics2D.h"
#include "platform/widgets/PointerEvents.h"
#include "platform/world/Behaviour.h"
#include "script/bind/Runtime.h"

namespace tavimoor {

// The kinds of part an author may pick, one line each: the member of eInjectionType, its number
// (stored in authored data; it never changes) and the component type a part of that kind is by
// default ("" for the object itself). The animator-driven skeleton is a skeleton beside an
// Animator; authors name the component they mean with "component". The enumeration, the names and
// numbers templates accept, their error text and the component looked up all come from this list.
#define TAVIMOOR_INJECTION_TYPES(X)                 \
    X(Choose, 0, "")                                \
    X(ESceneObject, 1, "")                          \
    X(ERectLayout, 2, "RectTransform")              \
    X(EButton, 3, "Button")                         \
    X(ESlider, 4, "Slider")                         \
    X(EText, 5, "Text")                             \
    X(ERichText, 6, "RichTextLabel")                \
    X(EImage, 7, "Image")                           \
    X(ETextureImage, 8, "RawImage")                 \
    X(EInputField, 9, "InputField")                 \
    X(ERichInputField, 10, "RichInputField")        \
    X(EScrollView, 11, "ScrollView")                \
    X(ESprite, 12, "SpriteRenderer")                \
    X(EDropdown, 13, "Dropdown")                    \
    X(EToggle, 14, "Toggle")                        \
    X(EVideoPlayer, 15, "VideoPlayer")              \
    X(ECanvas, 16, "Canvas")                        \
    X(EAlphaGroup, 17, "GroupAlpha")                \
    X(ESkeletonGraphic, 18, "SkeletonGraphic")      \
    X(EHorizontalLayout, 19, "HorizontalLayoutGroup") \
    X(EAnimation, 20, "Animation")                  \
    X(ELight2D, 21, "Light2D")                      \
    X(ESkeletonAnimation, 22, "SkeletonAnimation")  \
    X(ESkeletonAnimator, 23, "SkeletonAnimation")

enum class eInjectionType : int32_t {
#define TAVIMOOR_INJECTION_MEMBER(name, number, component) name = number,
    TAVIMOOR_INJECTION_TYPES(TAVIMOOR_INJECTION_MEMBER)
#undef TAVIMOOR_INJECTION_MEMBER
};

struct InjectionKind {
    eInjectionType type;
    std::string_view name;       // "EButton"
    std::string_view component;  // "Button"; "" for the object itself
};
// Every kind, in the order of their numbers (0, 1, ...).
std::span<const InjectionKind> InjectionKinds();
// The member's name ("EButton"), or "" for a number outside the enumeration.
std::string_view InjectionTypeName(eInjectionType type);
// The component type a part of this kind is by default ("Button"); "" for the object itself.
std::string_view InjectionComponentType(eInjectionType type);

// One authored entry. `type` is informative: Injection does not read it.
struct InjectionInfo {
    InjectionInfo() = default;
    InjectionInfo(eInjectionType type, std::string name, platform::Ref<platform::Object> obj)
        : type(type), name(std::move(name)), obj(std::move(obj)) {}
    eInjectionType type = eInjectionType::Choose;
    std::string name;
    platform::Ref<platform::Object> obj;
};

class LuaBehaviour : public platform::Behaviour,
                     public platform::PhysicsCallbacks2D,
                     public platform::PressHandler,
                     public platform::ClickHandler,
                     public platform::DragHandler,
                     public platform::LongPressHandler,
                     public platform::ScrollHandler,
                     public platform::HoverHandler,
                     public platform::OptionalPointerHandler {
public:
    std::string_view typeName() const override { return "LuaBehaviour"; }
    std::shared_ptr<platform::Component> Clone() const override;
    void RemapReferences(const platform::CloneMap& map) override;

    std::vector<InjectionInfo> injectionList;

    // Copies every entry with a name and a live part into luaInst (ordinary assignments, so the
    // table's metatable takes part), then keeps luaInst. Throws std::runtime_error when luaInst is
    // nil while an entry qualifies, or when an assignment raises (entries assigned so far stay; the
    // kept table does not change).
    void Injection(const bind::LuaRef& luaInst);
    const bind::LuaRef& LuaInst() const { return luaInst_; }

    // Forwarded callbacks.
    void OnCollisionEnter2D(const platform::Collision2D& collision) override;
    void OnCollisionExit2D(const platform::Collision2D& collision) override;
    void OnTriggerEnter2D(platform::Collider2D* other) override;
    void OnTriggerExit2D(platform::Collider2D* other) override;
    void OnPointerDown(platform::PointerEventData& data) override;
    void OnPointerUp(platform::PointerEventData& data) override;
    void OnPointerClick(platform::PointerEventData& data) override;
    void OnInitializePotentialDrag(platform::PointerEventData& data) override;
    void OnBeginDrag(platform::PointerEventData& data) override;
    void OnDrag(platform::PointerEventData& data) override;
    void OnEndDrag(platform::PointerEventData& data) override;
    void OnLongPress(platform::PointerEventData& data) override;
    void OnScroll(platform::PointerEventData& data) override;
    void OnPointerEnter(platform::PointerEventData& data) override;
    void OnPointerExit(platform::PointerEventData& data) override;
    bool HandlesPointerEvent(const std::type_info& handler) const override;

    // The callbacks forwarded, in the order of the bits of handlers().
    enum Callback : int {
        kCollisionEnter2D, kCollisionExit2D, kTriggerEnter2D, kTriggerExit2D,
        kPointerDown, kPointerUp, kPointerClick, kInitializePotentialDrag, kBeginDrag, kDrag, kEndDrag,
        kLongPress, kScroll, kPointerEnter, kPointerExit, kCallbackCount
    };
    static const char* CallbackName(Callback c);
    // Bit c set: the kept table had a function named CallbackName(c) at the last Injection.
    uint32_t handlers() const { return handlers_; }

private:
    bool has(Callback c) const { return (handlers_ >> c) & 1u; }
    template <class Arg>
    void forward(Callback c, const Arg& arg);
    void lookUpHandlers();

    bind::LuaRef luaInst_;
    uint32_t handlers_ = 0;
};

// Makes LuaBehaviour known to templates and scenes (field "injectionList"; see docs/content.md).
void RegisterScriptComponents();

}  // namespace tavimoor
