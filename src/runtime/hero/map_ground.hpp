// A loaded map as the ground the companions are placed on: its ground and
// water grids and its collision file answer the ground search.
#pragma once

#include <optional>

#include <glm/vec3.hpp>

#include "runtime/hero/trail.hpp"
#include "runtime/map/map_data.hpp"

namespace lumo::hero {

// Reads the map it was made from; the map must outlive it.
class MapGround : public SnapGround {
 public:
  explicit MapGround(const map::MapData& map) : map_(map) {}

  bool ground(float x, float z, float from, float& height) const override;
  bool water(float x, float z, float& height) const override;
  bool collision_ground(float x, float z, float from, float& height) const override;
  // False only where the ground grid's cell lists no triangle and no oversize
  // triangle exists: there the ground search cannot find anything.
  bool holds_ground(float x, float z) const override;

 private:
  const map::MapData& map_;
};

// The nearest dry ground of the map to `p` for a character of height `h`.
std::optional<glm::vec3> snap(const map::MapData& map, const glm::vec3& p, float h);

}  // namespace lumo::hero
