// The template kinds of the user-interface module and their fields (see docs/content.md).
#include "platform/world/ComponentRegistry.h"
#include "platform/world/FieldReader.h"
#include "ui/UIAutoInSafeArea.h"
#include "ui/UIComponent_BGAnim.h"
#include "ui/UIComponent_BGColor.h"
#include "ui/UIManager.h"
#include "ui/UITableViewControl.h"

namespace tavimoor {

namespace {

using platform::FieldReader;
using platform::ReadFieldsWith;

// Fills the same six references that builtIn() in ui/UiRoot.cpp sets by hand for the default root,
// so a reference added to UIManager needs a line in both places.
void setManager(UIManager& m, FieldReader& r) {
    r.ref("Camera_UI", m.Camera_UI);
    r.ref("Canvas_SceneTransition", m.Canvas_SceneTransition);
    r.ref("Canvas_Top", m.Canvas_Top);
    r.ref("Canvas_Middle", m.Canvas_Middle);
    r.ref("Canvas_Bottom", m.Canvas_Bottom);
    r.ref("InputDispatcher", m.InputDispatcher);
}

void setBase(UIBase& b, FieldReader& r) { r.text("luaScript", b.luaScript); }

// The order of the names in the startAxis list matters: Vertical stands second, at index 1, the
// value the view compares against to pick its axis. Both cellSize and startAxis have to be read
// before the pitch is worked out. With cellSize (0, 80) a vertical list has pitch 80 and passes,
// while a horizontal one has pitch 0 and is refused.
void setTableView(UITableViewControl& tv, FieldReader& r) {
    r.vector2("cellSize", tv.cellSize);
    r.enumeration("startAxis", tv.startAxis, {"Horizontal", "Vertical"});
    r.ref("cellTemplate", tv.cellTemplate);
    r.ref("content", tv.content);
    float pitch = tv.startAxis == 1 ? tv.cellSize.y : tv.cellSize.x;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes;
    // pitch <= 0 would let NaN through.
    if (!(pitch > 0)) r.fail("cellSize", "positive along the scroll axis");
}

void setBGAnim(UIComponent_BGAnim& a, FieldReader& r) {
    r.number("speed", a.speed);
    r.number("rotation_z", a.rotation_z);
}

void setBGColor(UIComponent_BGColor& c, FieldReader& r) {
    r.ref("target", c.target);
    r.list("colors", c.colors);
}

}  // namespace

// Ties each kind name to a factory and, where the kind has fields to read, to its setter above.
// The name is given twice per entry, to the registry and to ReadFieldsWith, so a rename has to
// change both.
void RegisterUiComponents() {
    using platform::ComponentRegistry;
    ComponentRegistry::Register("UIManager", [] { return std::make_shared<UIManager>(); }, ReadFieldsWith("UIManager", &setManager));
    ComponentRegistry::Register("UIBase", [] { return std::make_shared<UIBase>(); }, ReadFieldsWith("UIBase", &setBase));
    ComponentRegistry::Register("UITableViewControl", [] { return std::make_shared<UITableViewControl>(); },
                                ReadFieldsWith("UITableViewControl", &setTableView));
    // Registered without a field reader, so no setter here fills anything on it.
    ComponentRegistry::Register("UIAutoInSafeArea", [] { return std::make_shared<UIAutoInSafeArea>(); });
    ComponentRegistry::Register("UIComponent_BGAnim", [] { return std::make_shared<UIComponent_BGAnim>(); },
                                ReadFieldsWith("UIComponent_BGAnim", &setBGAnim));
    ComponentRegistry::Register("UIComponent_BGColor", [] { return std::make_shared<UIComponent_BGColor>(); },
                                ReadFieldsWith("UIComponent_BGColor", &setBGColor));
}

}  // namespace tavimoor
