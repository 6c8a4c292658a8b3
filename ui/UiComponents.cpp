// The template kinds of the user-interface module and their fields (see docs/content.md).
#include <nlohmann/json.hpp>

#include "platform/world/ComponentRegistry.h"
#include "platform/world/FieldReader.h"
#include "ui/UIAutoInSafeArea.h"
#include "ui/UIComponent_BGAnim.h"
#include "ui/UIComponent_BGColor.h"
#include "ui/UIManager.h"
#include "ui/UITableViewControl.h"

namespace tavimoor {

namespace {

using platform::Component;
using platform::TemplateContext;
using platform::FieldReader;
using json = nlohmann::json;

void setManager(Component& component, const json& fields, const TemplateContext& context) {
    auto& m = static_cast<UIManager&>(component);
    FieldReader r("UIManager", fields, context);
    r.ref("Camera_UI", m.Camera_UI);
    r.ref("Canvas_SceneTransition", m.Canvas_SceneTransition);
    r.ref("Canvas_Top", m.Canvas_Top);
    r.ref("Canvas_Middle", m.Canvas_Middle);
    r.ref("Canvas_Bottom", m.Canvas_Bottom);
    r.ref("InputDispatcher", m.InputDispatcher);
}

void setBase(Component& component, const json& fields, const TemplateContext& context) {
    FieldReader r("UIBase", fields, context);
    r.text("luaScript", static_cast<UIBase&>(component).luaScript);
}

void setTableView(Component& component, const json& fields, const TemplateContext& context) {
    auto& tv = static_cast<UITableViewControl&>(component);
    FieldReader r("UITableViewControl", fields, context);
    r.vector2("cellSize", tv.cellSize);
    r.enumeration("startAxis", tv.startAxis, {"Horizontal", "Vertical"});
    r.ref("cellTemplate", tv.cellTemplate);
    r.ref("content", tv.content);
    float pitch = tv.startAxis == 1 ? tv.cellSize.y : tv.cellSize.x;
    if (!(pitch > 0)) r.fail("cellSize", "positive along the scroll axis");
}

void setBGAnim(Component& component, const json& fields, const TemplateContext& context) {
    auto& a = static_cast<UIComponent_BGAnim&>(component);
    FieldReader r("UIComponent_BGAnim", fields, context);
    r.number("speed", a.speed);
    r.number("rotation_z", a.rotation_z);
}

void setBGColor(Component& component, const json& fields, const TemplateContext& context) {
    auto& c = static_cast<UIComponent_BGColor&>(component);
    FieldReader r("UIComponent_BGColor", fields, context);
    r.ref("target", c.target);
    if (const json* list = r.find("colors")) {
        if (!list->is_array()) r.fail("colors", "an array of colours [r, g, b(, a)]");
        std::vector<platform::Color> colors;
        for (const auto& v : *list) {
            try {
                colors.push_back(TemplateContext::ToColor(v));
            } catch (const std::exception&) {
                r.fail("colors", "an array of colours [r, g, b(, a)]");
            }
        }
        c.colors = std::move(colors);
    }
}

void setNothing(Component&, const json& fields, const TemplateContext& context) { FieldReader r("UIAutoInSafeArea", fields, context); }

}  // namespace

void RegisterUiComponents() {
    using platform::ComponentRegistry;
    ComponentRegistry::Register("UIManager", [] { return std::make_shared<UIManager>(); }, &setManager);
    ComponentRegistry::Register("UIBase", [] { return std::make_shared<UIBase>(); }, &setBase);
    ComponentRegistry::Register("UITableViewControl", [] { return std::make_shared<UITableViewControl>(); }, &setTableView);
    ComponentRegistry::Register("UIAutoInSafeArea", [] { return std::make_shared<UIAutoInSafeArea>(); }, &setNothing);
    ComponentRegistry::Register("UIComponent_BGAnim", [] { return std::make_shared<UIComponent_BGAnim>(); }, &setBGAnim);
    ComponentRegistry::Register("UIComponent_BGColor", [] { return std::make_shared<UIComponent_BGColor>(); }, &setBGColor);
}

}  // namespace tavimoor
