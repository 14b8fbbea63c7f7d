#include "runtime/map/ground_search.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <glm/vec2.hpp>

#include "runtime/map/map_data.hpp"

namespace lumo::map {

bool MapGround::ground(float x, float z, float from, float& height) const {
  return map_.ground.find_height(x, z, from, height);
}

bool MapGround::water(float x, float z, float& height) const {
  // The surface at any height: water above the ground is what the search asks about.
  return map_.water.find_height(x, z, std::numeric_limits<float>::max(), height);
}

bool MapGround::collision_ground(float x, float z, float from, float& height) const {
  if (!map_.collision) return false;
  const auto hit = map_.collision->ground_below(x, z, from);
  if (hit) height = hit->height;
  return hit.has_value();
}

bool MapGround::holds_ground(float x, float z) const {
  const Ground& grid = map_.ground;
  if (grid.empty()) return false;
  if (!grid.oversize().empty()) return true;
  return grid.lists(grid.cell_of(x), grid.cell_of(z));
}

namespace {

constexpr float kPi = 3.14159265358979f;

// Whether (x, z) is dry ground for a character of height `h`, its ground
// searched downwards from `from`; `height` receives the ground's height.
bool accepted(const SnapGround& map, float x, float z, float from, float h, float& height) {
  float e = 0.0f;
  if (!map.ground(x, z, from, e)) return false;
  height = e;
  float water = 0.0f;
  if (!map.water(x, z, water) || water <= e - 0.05f * h) return true;
  float record = 0.0f;
  return map.collision_ground(x, z, e + 0.1f * h, record) && std::abs(record - e) <= 0.1f * h;
}

// Points of ring i: 1 for the centre, then 8 i.
constexpr std::size_t ring_count(int ring) { return ring == 0 ? 1 : 8 * static_cast<std::size_t>(ring); }
// Where ring i starts in the table of directions: after 1 + 8 + … + 8 (i − 1) points.
constexpr std::size_t ring_start(int ring) {
  return ring == 0 ? 0 : 1 + 4 * static_cast<std::size_t>(ring) * static_cast<std::size_t>(ring - 1);
}

// The (cos, sin) of each ring point's angle j / count × 2π, the very floats the
// search would compute point by point; filled as searches first reach a ring,
// so that no later search pays for the trigonometry again.
const glm::vec2* ring_directions(int ring) {
  thread_local std::vector<glm::vec2> table;
  thread_local int filled = 0;
  if (ring >= filled) {
    table.reserve(ring_start(ring + 1));
    for (; filled <= ring; ++filled) {
      const std::size_t count = ring_count(filled);
      for (std::size_t j = 0; j < count; ++j) {
        const float angle = static_cast<float>(j) / static_cast<float>(count) * 2.0f * kPi;
        table.emplace_back(std::cos(angle), std::sin(angle));
      }
    }
  }
  return table.data() + ring_start(ring);
}

}  // namespace

std::optional<Vec3> snap(const SnapGround& map, const Vec3& p, float h) {
  float e = 0.0f;
  if (accepted(map, p.x, p.z, p.y + 0.5f * h, h, e)) return Vec3(p.x, e, p.z);
  for (int ring = 0; ring < SNAP_RINGS; ++ring) {
    const std::size_t count = ring_count(ring);
    const float radius = static_cast<float>(ring) * h * 0.25f;
    const glm::vec2* directions = ring_directions(ring);
    for (std::size_t j = 0; j < count; ++j) {
      const float x = p.x + radius * directions[j].x;
      const float z = p.z + radius * directions[j].y;
      if (!map.holds_ground(x, z)) continue;
      if (accepted(map, x, z, p.y + 1.5f * h, h, e)) return Vec3(x, e, z);
    }
  }
  return std::nullopt;
}

std::optional<Vec3> MapData::snap(Vec3 p, float h) const { return map::snap(MapGround(*this), p, h); }

}  // namespace lumo::map
