/*
 * Turns the stick into a step, a facing and a motion for the hero. The walking frame asks for the
 * wanted step first, tries it against walls, treasures and bodies, then turns the hero and
 * advances his motion from the same stick length. Stick and time step are cleaned inside the
 * helpers, so raw input may be passed in. Position, facing and motion belong to the caller and are
 * changed in place.
 */
#include "runtime/field/walk/free_exploration.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "core/checked.hpp"
#include "runtime/field/walk/camera.hpp"

namespace lumo::field {
namespace {

constexpr float TICKS_PER_SECOND = 1000.0F / 17.0F;
constexpr double TRACE_FRAMES = 15.0;

}  // namespace

glm::vec2 clean_movement(glm::vec2 movement) {
  glm::vec2 m{std::isfinite(movement.x) ? movement.x : 0.0F, std::isfinite(movement.y) ? movement.y : 0.0F};
  // Two huge finite components can still overflow the length to infinity; such a stick counts as
  // released.
  const float len = glm::length(m);
  if (!std::isfinite(len)) return {0.0F, 0.0F};
  if (len > 1.0F) m /= len;
  return m;
}

float clean_dt(float dt) { return std::isfinite(dt) && dt > 0.0F ? dt : 0.0F; }

std::optional<WantedStep> wanted_step(float yaw, glm::vec2 movement, float dt) {
  const glm::vec2 m = clean_movement(movement);
  const Vec3 dir = camera_right(yaw) * m.x + camera_forward(yaw) * m.y;
  const float amount = glm::length(dir);
  // Written as a negated comparison so that a NaN length, from a bad yaw for instance, also gives
  // no step.
  if (!(amount > MOVE_DEAD_ZONE)) return std::nullopt;
  return WantedStep{dir / amount * HERO_SPEED * std::min(amount, 1.0F) * clean_dt(dt), dir, amount};
}

float turn_facing(float facing, Vec3 dir, float dt) {
  const float target = std::atan2(dir.x, dir.z);
  const float delta = wrap_angle(target - facing);
  // At 60 frames a second this closes 0.2 of the gap; from 1/12 s upwards the cap closes it whole
  // without overshooting.
  const float out = facing + delta * std::min(FACING_TURN * clean_dt(dt), 1.0F);
  // Kept within one turn, so that a long walk never grows the number.
  return std::isfinite(out) ? wrap_angle(out) : facing;
}

std::string_view motion_of(float amount) {
  if (!(amount > MOVE_DEAD_ZONE)) return "stand";
  return amount > RUN_FROM ? "run" : "walk";
}

void step_motion(Motion& motion, float amount, float dt, float speed) {
  const std::string_view name = motion_of(amount);
  if (name != motion.name) {
    motion.name = name;
    motion.time = 0.0F;
  }
  motion.once = false;
  if (!std::isfinite(speed)) speed = DEFAULT_MOTION_SPEED;
  // With dt 1/60 and speed 0.25 the clock gains about 0.245 ticks.
  const float next = motion.time + clean_dt(dt) * TICKS_PER_SECOND * speed;
  motion.time = std::isfinite(next) ? next : 0.0F;
}

bool walk(Walker walker, Motion& motion, float yaw, glm::vec2 movement, float dt) {
  const auto wanted = wanted_step(yaw, movement, dt);
  bool moved = false;
  if (wanted) {
    // A copy, so both tests measure from where the frame began.
    const Vec3 now = walker.position;
    const float h = walker.height;
    const BlockTest other = [&](Vec3 q) {
      return blocked_by_treasure(walker.treasures, now, q, h) || blocked_by_body(walker.bodies, now, q);
    };
    if (const auto next = hero_step(walker.map, now, wanted->step, h, other)) {
      walker.position = *next;
      moved = true;
    }
    // Outside the move test: a hero held by a wall still turns towards it and keeps his walking
    // motion.
    walker.facing = turn_facing(walker.facing, wanted->dir, dt);
  }
  const float amount = wanted ? wanted->amount : 0.0F;
  float speed = DEFAULT_MOTION_SPEED;
  if (walker.speeds != nullptr)
    if (const auto hit = walker.speeds->find(motion_of(amount)); hit != walker.speeds->end()) speed = hit->second;
  step_motion(motion, amount, dt, speed);
  return moved;
}

bool trace_due(double before, double after) {
  // Numbers the half seconds: 0.49 to 0.51 s goes from 0 to 1 and prints, 0.51 to 0.53 s stays at
  // 1.
  const auto frame = [](double t) { return core::saturating_cast<std::int64_t>(std::floor(t * 30.0 / TRACE_FRAMES)); };
  return frame(after) > frame(before);
}

}  // namespace lumo::field
