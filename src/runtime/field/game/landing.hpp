// The ship's landing on arrival: a landing asked by the shore's question
// ties the ship at the quay or at the new map's mooring nearest to it, and
// puts the party ashore there.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <glm/vec3.hpp>

#include "runtime/field/ship.hpp"
#include "runtime/map/map_data.hpp"

namespace lumo::field::sailing {

// The quay where a landing of kind 1 ties the ship (at mooring 0) and puts
// the party ashore; the ship is not drawn there.
inline constexpr std::int32_t QUAY_MAP = 1900;
inline constexpr glm::vec3 QUAY_PLACE{-28.5F, -1.8F, -7.5F};

// A "yes" to the landing question: the map the party lands on and the kind
// of landing its arrival applies (1 for the quay, else at least 2).
struct LandingAsked {
  std::int32_t map = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const LandingAsked&, const LandingAsked&) = default;
};
LandingAsked landing_of(std::int32_t shore_map, std::uint32_t kind);

// The arrival of a landing of `kind` on map `map_id`: the ship tied at the
// quay (kind 1) or at the new map's mooring whose sea lies nearest the ship,
// and where the party lands (none: the warp's own place).
struct Landing {
  Ship ship;
  std::optional<std::pair<glm::vec3, float>> place;
};
Landing land(const Ship& ship, std::uint8_t kind, std::int32_t map_id, const map::MapData& next, float yaw);

}  // namespace lumo::field::sailing
