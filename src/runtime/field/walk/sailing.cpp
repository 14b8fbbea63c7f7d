/*
 * Steers the ship over the sea and keeps the ripples it leaves behind. sail turns and speeds up
 * the ship, moves it unless a wall touches the new place, and reports a shore once the player has
 * pushed against it long enough. Ripples::step reads the speed and turning flag that sail leaves
 * in Ship, so it should run after sail to match the frame.
 */
#include "runtime/field/walk/sailing.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "core/checked.hpp"
#include "runtime/field/walk/camera.hpp"
#include "runtime/field/walk/free_exploration.hpp"

namespace lumo::field::sailing {
namespace {

constexpr float TICKS_PER_SECOND = 1000.0F / 17.0F;

}  // namespace

std::optional<Shore> shore_near(const map::MapData& map, float x, float z) {
  if (!map.collision) return std::nullopt;
  const formats::Col2& col = *map.collision;
  for (const std::uint32_t t : col.triangles_near(x, z)) {
    // Keeps the steep triangles, whose normal is nearer level than upright; the first with a
    // non-zero landing kind answers.
    if (t >= col.triangles.size() || !(std::fabs(col.triangles[t].normal.y) < 0.5F)) continue;
    const auto ground = col.ground(t);
    if (!ground || ground->landing() == 0) continue;
    return Shore{static_cast<std::int32_t>(ground->sky_region()), ground->param()};
  }
  return std::nullopt;
}

std::optional<Shore> sail(Ship& ship, float& push, glm::vec3& position, float& hero_facing, const map::MapData& map,
                          glm::vec2 movement, float yaw, float dt) {
  // Time in frames of a sixtieth of a second: 1/60 s gives 1, the unit of the turn, speed and push
  // steps.
  const float v = clean_dt(dt) * 60.0F;
  const glm::vec2 m = clean_movement(movement);
  const glm::vec3 dir = camera_right(yaw) * m.x + camera_forward(yaw) * m.y;
  const bool going = glm::length(dir) > GOING;
  ship.turning = false;
  float turn_left = 0.0F;
  if (going) {
    const float d = wrap_angle(std::atan2(dir.x, dir.z) - ship.facing);
    const float step = TURN_STEP * v;
    ship.facing = wrap_angle(ship.facing + std::clamp(d, -step, step));
    ship.turning = std::fabs(d) > 0.0001F;
    turn_left = std::max(std::fabs(d) - step, 0.0F);
    ship.speed = std::min(ship.speed + SPEED_STEP * v, MAX_SPEED);
  } else {
    ship.speed = std::max(ship.speed - SPEED_STEP * v, 0.0F);
  }
  if (!std::isfinite(ship.speed)) ship.speed = 0.0F;
  // The turn still to make lowers the top speed: a quarter turn left over allows half of
  // MAX_SPEED.
  const float distance = std::min(ship.speed, MAX_SPEED * (1.0F - turn_left / std::numbers::pi_v<float>)) * v;
  const glm::vec3 p = position + glm::vec3{std::sin(ship.facing), 0.0F, std::cos(ship.facing)} * distance;
  const bool blocked = distance > 0.0F && map.walls.touches({p.x, position.y + 0.05F, p.z}, SHORE_RADIUS);
  std::optional<Shore> asked;
  if (!blocked) {
    position = p;
    push = 0.0F;
  } else if (going) {
    // Speed restarts from 0 on each blocked frame, while push gathers frames; an unblocked frame
    // clears it.
    ship.speed = 0.0F;
    push += v;
    if (push >= PUSH_FRAMES) {
      push = 0.0F;
      // Searches at the refused place p, as position has stayed short of the shore.
      asked = shore_near(map, p.x, p.z);
    }
  }
  hero_facing = ship.facing;
  ship.place = {position.x, position.y, position.z};
  return asked;
}

void Ripples::step(float dt, float speed, float length, const Ship& ship, glm::vec3 place) {
  dt = clean_dt(dt);
  // Ages count ticks of 17 ms, scaled by speed; a speed that is not finite stops the aging.
  const float aging = dt * TICKS_PER_SECOND * (std::isfinite(speed) ? speed : 0.0F);
  for (Ripple& r : list) r.age += aging;
  std::erase_if(list, [&](const Ripple& r) { return r.age > length; });
  time += static_cast<double>(dt);
  const std::int64_t now = core::saturating_cast<std::int64_t>(time * 30.0);
  const bool moving = ship.speed > MOVING_SPEED || ship.turning;
  // Every third frame passed adds one; a stalled frame adds no more than the cap.
  const std::int64_t due = now / 3 - frames / 3;
  if (moving) {
    // Counts the multiples of 3 passed: from frame 5 to 10 that is 3 - 1 = 2 ripples.
    for (std::int64_t k = 0; k < std::min<std::int64_t>(due, MAX_RIPPLES); ++k) {
      list.push_back({place, ship.facing, 0.0F});
    }
  }
  // Updated while the ship rests too, or the idle time would burst out as ripples on the next
  // move.
  frames = now;
  // New ripples join at the end, so cutting the front drops the oldest.
  if (list.size() > MAX_RIPPLES) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(MAX_RIPPLES));
}

}  // namespace lumo::field::sailing
