/*
 * Converts between an eye position and (yaw, rise, distance) around a target, and advances the
 * camera one step at a time. step() applies the running moves to eye, target and fov and drops
 * each one on the step that completes it. shake_offset() leaves those fields alone and returns a
 * displacement for the caller to add.
 */
#include "runtime/scene/camera.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "core/checked.hpp"

namespace lumo::scene {

glm::vec3 orbit(glm::vec3 target, glm::vec3 o) {
  // Distance 5 and rise 3 leave 4 on the ground plane; a rise beyond the distance leaves 0.
  const float flat = std::sqrt(std::max(o.z * o.z - o.y * o.y, 0.0F));
  return target + glm::vec3(std::sin(o.x) * flat, o.y, std::cos(o.x) * flat);
}

glm::vec3 orbit_of(glm::vec3 eye, glm::vec3 target) {
  const glm::vec3 d = eye - target;
  return {std::atan2(d.x, d.z), d.y, glm::length(d)};
}

float shortest(float from, float to) {
  constexpr float TAU = 2.0F * std::numbers::pi_v<float>;
  // From 3 to -3, the difference -6 becomes about 0.28 and the result 3.28, so it may lie outside
  // ±π.
  float d = std::fmod(to - from, TAU);
  if (d > std::numbers::pi_v<float>) d -= TAU;
  if (d < -std::numbers::pi_v<float>) d += TAU;
  return from + d;
}

void Camera::step() {
  // Taken before the target moves, or keep_offset would have nothing to restore.
  const glm::vec3 offset = eye - target;
  if (target_move) {
    const auto [v, end] = target_move->step();
    target = v;
    if (keep_offset && !orbit_move && !eye_move) eye = target + offset;
    if (end) {
      target_move.reset();
      keep_offset = false;
    }
  }
  if (eye_move) {
    const auto [v, end] = eye_move->step();
    eye = v;
    if (end) eye_move.reset();
  }
  // Runs after the other two so that it circles the moved target and overrides an eye move.
  if (orbit_move) {
    const auto [v, end] = orbit_move->step();
    eye = orbit(target, v);
    if (end) orbit_move.reset();
  }
  if (fov_move) {
    const auto [v, end] = fov_move->step();
    fov = v;
    if (end) fov_move.reset();
  }
  if (shake) {
    shake->elapsed += 1.0F;
    if (shake->length >= 0.0F && shake->elapsed >= shake->length) shake.reset();
  }
}

std::pair<glm::vec3, glm::vec3> Camera::shake_offset() const {
  if (!shake) return {glm::vec3(0.0F), glm::vec3(0.0F)};
  glm::vec3 a =
      shake->length > 0.0F ? shake->offset * std::max(1.0F - shake->elapsed / shake->length, 0.0F) : shake->offset;
  const auto whole = core::saturating_cast<std::int64_t>(shake->elapsed);
  // Two steps on, two steps off.
  if (((whole % 4) + 4) % 4 >= 2) a = glm::vec3(0.0F);
  return {shake->target_only ? glm::vec3(0.0F) : a, a};
}

}  // namespace lumo::scene
