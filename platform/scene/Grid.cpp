/*
 * Converts between cells, local positions and world positions, one axis at a time; the object's
 * transform does the step between local and world.
 */
#include "platform/scene/Grid.h"

#include <cmath>
#include <stdexcept>

#include "platform/world/Transform.h"

namespace platform {

namespace {

// The negated tests also reject NaN. Size 1 with gap -0.25 passes and gives a pitch of 0.75.
float pitch(float size, float gap) {
    const float p = size + gap;
    if (!(size > 0) || !(p > 0)) throw std::logic_error("Grid: the cell size and the cell size plus the gap must be positive");
    return p;
}

// Floors instead of truncating, so at pitch 1 a local -0.1 falls in cell -1, not 0.
int toCell(float local, float size, float gap) { return static_cast<int>(std::floor(local / pitch(size, gap))); }

}  // namespace

Vector3 Grid::CellToLocal(Vector3Int cell) const {
    return {static_cast<float>(cell.x) * pitch(cellSize.x, cellGap.x), static_cast<float>(cell.y) * pitch(cellSize.y, cellGap.y),
            static_cast<float>(cell.z) * pitch(cellSize.z, cellGap.z)};
}

Vector3Int Grid::LocalToCell(Vector3 local) const {
    return {toCell(local.x, cellSize.x, cellGap.x), toCell(local.y, cellSize.y, cellGap.y), toCell(local.z, cellSize.z, cellGap.z)};
}

Vector3 Grid::CellToWorld(Vector3Int cell) const { return transform().TransformPoint(CellToLocal(cell)); }

Vector3 Grid::GetCellCenterWorld(Vector3Int cell) const {
    // Half the size, not half the pitch, so the gap does not shift the centre.
    return transform().TransformPoint(CellToLocal(cell) + cellSize * 0.5f);
}

Vector3Int Grid::WorldToCell(Vector3 world) const { return LocalToCell(transform().InverseTransformPoint(world)); }

}  // namespace platform
