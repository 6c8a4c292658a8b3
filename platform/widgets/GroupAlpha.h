#pragma once
// Group alpha: fades, and switches interaction and hits on or off for a whole subtree. Groups
// multiply their alpha and combine their switches up the hierarchy until one that ignores its
// parent groups.
#include "platform/world/Behaviour.h"

namespace platform {

class GameObject;

class GroupAlpha : public Behaviour {
public:
    std::string_view typeName() const override { return "GroupAlpha"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<GroupAlpha>(*this); }

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    struct State {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    // The combined effect of the enabled groups on go and above it.
    static State Resolve(const GameObject& go);
};

}  // namespace platform
