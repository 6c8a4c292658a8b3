#pragma once
// A rectangular scene grid: cells of cellSize with cellGap between them, laid out in the object's
// local space from its origin (cell (0, 0, 0) has its lower corner at the origin). Conversions go
// through the object's transform, so a moved, turned or scaled grid converts accordingly.
#include "platform/core/Math.h"
#include "platform/world/Component.h"

namespace platform {

class Grid : public Component {
public:
    std::string_view typeName() const override { return "Grid"; }

    // Each component must stay positive; a gap may be negative down to minus the cell size.
    Vector3 cellSize{1, 1, 1};
    Vector3 cellGap{0, 0, 0};

    // The world position of a cell's lower corner.
    Vector3 CellToWorld(Vector3Int cell) const;
    Vector3 GetCellCenterWorld(Vector3Int cell) const;
    // The cell holding a world position (a point in a gap belongs to the cell before it).
    Vector3Int WorldToCell(Vector3 world) const;
    Vector3 CellToLocal(Vector3Int cell) const;
    Vector3Int LocalToCell(Vector3 local) const;
};

}  // namespace platform
