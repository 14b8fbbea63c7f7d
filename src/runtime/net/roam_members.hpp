// The other players of a room as the roaming monsters of the map see them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "runtime/map/roaming.hpp"
#include "runtime/net/msg.hpp"

namespace lumo::net {

// What the roamers need of one remote participant: its id once known, its
// latest presence, and where the field draws it now (smoothed).
struct RemoteSight {
  std::optional<std::uint8_t> id;
  Presence presence;
  map::Vec3 drawn_pos{0.0F};
  float drawn_facing = 0;
};

// One member per participant whose id is known, on `map`, and not teleporting
// (a NaN teleport counts as teleporting), in list order, each with the hero's power.
std::vector<map::encounter::Member> roam_members(std::span<const RemoteSight> remotes, std::int32_t map, float power);

}  // namespace lumo::net
