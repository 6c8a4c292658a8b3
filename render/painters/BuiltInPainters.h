#pragma once
// The painters render/ brings, one for each drawable kind of the platform.
#include "render/PainterTable.h"

namespace render {

void AddBuiltInPainters(PainterTable& table);

}  // namespace render
