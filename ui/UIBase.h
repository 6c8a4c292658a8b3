#pragma once
// The root component of every window and cell: the handle through which the window manager and the
// scripts address it.
//
// Init runs once right after the window or cell was created, Clean once right before Close destroys
// the window. Both do nothing in the base; C++ windows override them, and a window's script supplies
// them through the authored field `luaScript`: the name of a script module whose table's Init and
// Clean functions (if present) are called with the UIBase, as M.Init(ui) and M.Clean(ui).
#include <string>

#include "platform/world/Behaviour.h"
#include "ui/UIInfo.h"

namespace tavimoor {

class UIBase : public platform::Behaviour {
public:
    std::string_view typeName() const override { return "UIBase"; }
    std::shared_ptr<platform::Component> Clone() const override { return std::make_shared<UIBase>(*this); }

    // For a window, a copy of the registration it was shown with (set before Init); empty for a cell.
    sUIInfo info;
    // Script module supplying Init/Clean; "" for none.
    std::string luaScript;

    // Errors of the script's functions (and a module that cannot be loaded) throw std::runtime_error.
    virtual void Init();
    virtual void Clean();

private:
    void callScript(const char* function);
};

}  // namespace tavimoor
