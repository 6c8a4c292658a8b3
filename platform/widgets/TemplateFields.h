#pragma once
// Internal to platform/widgets: the widget kinds and their template field setters (read through
// the world's FieldReader), which RegisterWidgetKinds() hands to the ComponentRegistry.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"
#include "platform/io/Assets.h"
#include "platform/widgets/LayoutGroup.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/Template.h"

namespace platform::detail {

using UiKind = std::tuple<std::string, ComponentFactory, FieldSetter>;
// Every platform widget kind with its field setter.
std::vector<UiKind> UiComponentKinds();

}  // namespace platform::detail
