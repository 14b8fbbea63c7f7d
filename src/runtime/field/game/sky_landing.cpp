/*
 * Reads the landing regions of a map, scales a sky point onto it and picks a region by ground
 * distance. The point given to landing_region must already be in map coordinates, as onto_map
 * returns it.
 */
#include "runtime/field/game/sky_landing.hpp"

#include <cmath>
#include <limits>

#include "runtime/map/cfg_value.hpp"

namespace lumo::field::sky {
namespace {

constexpr std::size_t LANDING_VALUES = 5;

float ground_distance(glm::vec3 a, glm::vec3 b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

std::vector<LandingRegion> landing_regions(std::span<const map::Region> regions) {
  std::vector<LandingRegion> out;
  for (const map::Region& r : regions) {
    // The size test must come first, since the lambda below indexes the body up to 4 unchecked.
    if (r.sort != LANDING_SORT || r.body.size() < LANDING_VALUES) continue;
    const auto v = [&r](std::size_t i) { return map::cfg::as_finite(&r.body[i]); };
    out.push_back({{v(0), v(1), v(2)}, v(3), v(4)});
  }
  return out;
}

glm::vec3 onto_map(glm::vec3 sky, float x0, float z0) {
  // With x0 = 400, a sky x of 100 lands at 600 - 400 = 200; the height is only scaled.
  return {WORLD_SCALE * sky.x - x0, WORLD_SCALE * sky.y, WORLD_SCALE * sky.z - z0};
}

std::optional<std::size_t> landing_region(std::span<const LandingRegion> regions, glm::vec3 point) {
  std::optional<std::size_t> inside, nearest;
  float inside_d = std::numeric_limits<float>::infinity();
  float nearest_d = std::numeric_limits<float>::infinity();
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const float d = ground_distance(regions[k].centre, point);
    if (!nearest || d < nearest_d) {
      nearest = k;
      nearest_d = d;
    }
    // A region that holds the point beats a closer one that does not: distance 8 within radius 10
    // wins over distance 5 with radius 3.
    if (d <= regions[k].radius && (!inside || d < inside_d)) {
      inside = k;
      inside_d = d;
    }
  }
  return inside ? inside : nearest;
}

}  // namespace lumo::field::sky
