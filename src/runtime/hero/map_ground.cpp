/*
 * Answers the ground search from a loaded map: the two grids give ground and water heights, the
 * collision data gives surfaces below a point, and snap wraps the map for the shared search.
 */
#include "runtime/hero/map_ground.hpp"

#include <limits>

namespace lumo::hero {

bool MapGround::ground(float x, float z, float from, float& height) const {
  return map_.ground.find_height(x, z, from, height);
}

bool MapGround::water(float x, float z, float& height) const {
  // The surface at any height: water above the ground is what the search asks about.
  return map_.water.find_height(x, z, std::numeric_limits<float>::max(), height);
}

bool MapGround::collision_ground(float x, float z, float from, float& height) const {
  // A map without collision data counts as a miss, and `height` keeps the caller's value.
  if (!map_.collision) return false;
  const auto hit = map_.collision->ground_below(x, z, from);
  if (hit) height = hit->height;
  return hit.has_value();
}

bool MapGround::holds_ground(float x, float z) const {
  const map::Ground& grid = map_.ground;
  if (grid.empty()) return false;
  // With oversize entries present the answer is yes at any position, without a cell lookup.
  if (!grid.oversize().empty()) return true;
  return grid.lists(grid.cell_of(x), grid.cell_of(z));
}

std::optional<glm::vec3> snap(const map::MapData& map, const glm::vec3& p, float h) {
  return snap(MapGround(map), p, h);
}

}  // namespace lumo::hero
