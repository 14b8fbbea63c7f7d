/*
 * Turns a landing request into a map and a kind, and on arrival ties a copy of the ship to the
 * quay or the nearest mooring.
 */
#include "runtime/field/game/landing.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace lumo::field::sailing {

LandingAsked landing_of(std::int32_t shore_map, std::uint32_t kind) {
  if (kind == 1) return {QUAY_MAP, 1};
  // Clamped before narrowing: 257 becomes 255, where a bare cast would give 1, the quay.
  return {shore_map, static_cast<std::uint8_t>(std::clamp<std::uint32_t>(kind, 2, 255))};
}

Landing land(const Ship& ship, std::uint8_t kind, std::int32_t map_id, const map::MapData& next, float yaw) {
  Landing out{ship, std::nullopt};
  if (kind == 1) {
    out.ship.map = QUAY_MAP;
    out.ship.mooring = 0;
    out.ship.at_sea = false;
    out.place = std::pair{QUAY_PLACE, yaw};
    return out;
  }
  const glm::vec3 at{ship.place[0], ship.place[1], ship.place[2]};
  const map::Mooring* nearest = nullptr;
  float best = 0.0F;
  for (const map::Mooring& m : next.moorings) {
    const float d = glm::length(m.sea - at);
    // A NaN distance taken as the first best would make every later comparison false.
    if (!std::isfinite(d)) continue;
    if (!nearest || d < best) {
      nearest = &m;
      best = d;
    }
  }
  // Without a usable mooring the ship comes back unchanged and no place is given.
  if (!nearest) return out;
  out.ship.map = map_id;
  out.ship.mooring = nearest->number;
  out.ship.at_sea = false;
  out.place = std::pair{nearest->shore, nearest->shore_facing};
  return out;
}

}  // namespace lumo::field::sailing
