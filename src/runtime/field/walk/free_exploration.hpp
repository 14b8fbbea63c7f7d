// Free exploration, the walking part: the stick moves the hero relative to
// the camera's yaw against the map's walls, the hero turns towards where he
// walks, and his motion follows how far the stick is pushed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "runtime/field/walk/movement.hpp"

namespace lumo::field {

// Below this stick length the hero stands.
inline constexpr float MOVE_DEAD_ZONE = 0.05F;
// Above this stick length he runs.
inline constexpr float RUN_FROM = 0.6F;
// The facing closes this part of its gap per second.
inline constexpr float FACING_TURN = 12.0F;
// A motion without a speed of its own plays at this speed.
inline constexpr float DEFAULT_MOTION_SPEED = 0.25F;

// A stick vector made safe: a component that is not finite counts as 0 and
// the length is cut to 1.
glm::vec2 clean_movement(glm::vec2 movement);
// A frame's time step made safe: below 0 or not finite counts as 0.
float clean_dt(float dt);

// The wanted step of one frame: the stick turned into the camera's frame
// (x right, y forward), at HERO_SPEED × min(length, 1); none inside the dead
// zone. `dir` receives the unscaled direction, for the facing.
struct WantedStep {
  Vec3 step{0.0F};
  Vec3 dir{0.0F};
  float amount = 0.0F;
};
std::optional<WantedStep> wanted_step(float yaw, glm::vec2 movement, float dt);

// The facing turned towards `dir` by min(12 × dt, 1) of the shortest gap.
float turn_facing(float facing, Vec3 dir, float dt);

// "stand" inside the dead zone, "run" above RUN_FROM, else "walk".
std::string_view motion_of(float amount);

struct Motion {
  std::string_view name = "stand";
  float time = 0.0F;  // in handheld ticks
  bool once = false;
  friend bool operator==(const Motion&, const Motion&) = default;
};

// The motion for a stick length: a change restarts its clock; the clock runs
// at dt × 1000 / 17 × `speed`.
void step_motion(Motion& motion, float amount, float dt, float speed);

// What one walking frame reads and writes of the field.
struct Walker {
  const map::MapData& map;
  Vec3& position;
  float& facing;
  float height = 1.0F;
  std::span<const Body> bodies;
  std::span<const TreasureSpot> treasures;
  // The hero's own motion speeds by motion name; null plays every motion at
  // the default speed.
  const std::map<std::string, float, std::less<>>* speeds = nullptr;
};

// One frame of walking: the step against the walls (treasures refuse first,
// then characters), the facing and the motion. Returns whether the hero moved.
bool walk(Walker walker, Motion& motion, float yaw, glm::vec2 movement, float dt);

// Whether the walking trace prints this frame: when floor(time × 30) crossed a
// multiple of 15 between `before` and `after` seconds.
bool trace_due(double before, double after);

}  // namespace lumo::field
