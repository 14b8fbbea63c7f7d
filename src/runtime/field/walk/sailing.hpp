// Sailing on the sea map: the ship turns towards the stick, speeds up and
// coasts, stops against shores and, after pushing for 40 frames against a
// shore where a ship may land, asks whether to land. Also the wake's ripples.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "runtime/field/game/landing.hpp"
#include "runtime/field/ship.hpp"
#include "runtime/map/map_data.hpp"

namespace lumo::field::sailing {

inline constexpr float MAX_SPEED = 0x106 / 4096.0F;
inline constexpr float TURN_STEP = 0xC9 / 4096.0F;
inline constexpr float SPEED_STEP = 10 / 4096.0F;
inline constexpr float GOING = 0.3F;
inline constexpr float SHORE_RADIUS = 0.3F;
inline constexpr float PUSH_FRAMES = 40.0F;

// The landing question a shore asks: the shore's map and its landing kind.
struct Shore {
  std::int32_t map = 0;
  std::uint32_t kind = 0;
  friend bool operator==(const Shore&, const Shore&) = default;
};

// One frame of sailing from the hero's place on the sea map: moves `position`
// and the ship, turns the hero with it, counts `push` (1/60-s frames spent
// against a shore). Returns the shore to ask about when the push is full.
std::optional<Shore> sail(Ship& ship, float& push, glm::vec3& position, float& hero_facing, const map::MapData& map,
                          glm::vec2 movement, float yaw, float dt);

// The first wall triangle near (x, z) whose ground record lets a ship land.
std::optional<Shore> shore_near(const map::MapData& map, float x, float z);

// The wake's ripples: one every third frame while the ship moves, aged by the
// ripple motion's speed and dropped at its length; never more than MAX_RIPPLES
// (the oldest go first), so that a ripple motion without length or speed
// cannot grow the list without bound.
inline constexpr std::size_t MAX_RIPPLES = 64;
inline constexpr float MOVING_SPEED = 0x3D / 4096.0F;

struct Ripple {
  glm::vec3 place{0.0F};
  float heading = 0.0F;
  float age = 0.0F;  // in handheld ticks
};

struct Ripples {
  std::vector<Ripple> list;
  double time = 0.0;
  std::int64_t frames = 0;

  // `speed` and `length` of the ripple motion (0: the motion has none).
  void step(float dt, float speed, float length, const Ship& ship, glm::vec3 place);
};

}  // namespace lumo::field::sailing
