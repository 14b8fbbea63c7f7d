// Where the flying express sets the party down on the map below it: the sky
// point it descended from, brought onto the map (the sky map is the world at
// one sixth), picks one of the map's landing regions.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "runtime/map/map_data.hpp"

namespace lumo::field::sky {

// How much larger the world is than the sky map.
inline constexpr float WORLD_SCALE = 6.0F;
// The zone file's region sort of the express's landing places.
inline constexpr std::int32_t LANDING_SORT = 11;
// The map list's slots of a map's place on the world map (x, then z).
inline constexpr std::size_t WORLD_X_SLOT = 14;
inline constexpr std::size_t WORLD_Z_SLOT = 15;

// A landing region: its centre, the facing the party takes there, and how
// far from the centre a point lies inside it.
struct LandingRegion {
  glm::vec3 centre{0.0F};
  float facing = 0.0F;
  float radius = 0.0F;
  friend bool operator==(const LandingRegion&, const LandingRegion&) = default;
};

// The map's landing regions, in file order: each region of sort 11 whose
// body holds at least five values, read as centre x, y, z, facing and
// radius (numbers stored as integers or floats; a value that is not a finite
// number reads as 0).
std::vector<LandingRegion> landing_regions(std::span<const map::Region> regions);

// The sky point `sky` on a map whose place on the world map is (x0, z0).
glm::vec3 onto_map(glm::vec3 sky, float x0, float z0);

// The region the express lands in for `point` (compared on the ground plane):
// the nearest of those that hold it within their radius, else the nearest of
// all; the earlier one on equal distances. None without regions.
std::optional<std::size_t> landing_region(std::span<const LandingRegion> regions, glm::vec3 point);

}  // namespace lumo::field::sky
