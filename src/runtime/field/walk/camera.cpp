/*
 * Keeps the field camera's state and turns it into a view, then into matrices. The update
 * functions change yaw, zone, approach and bob; orbit and field_view read that state without
 * changing it. The pose is built in layers: the map's base orbit, the bend of a zone, the
 * approach, then bob and shake. Input that is not finite is mostly replaced by a neutral value on
 * the way, because a NaN stored in the yaw or a phase would stay there in later frames.
 */
#include "runtime/field/walk/camera.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "runtime/input/input.hpp"

namespace lumo::field {
namespace {

constexpr float FIELD_FPS = 30.0F;
constexpr float APPROACH_KEEP = 0.9F;
constexpr float BOB_DIVISOR = 8.0F;
constexpr float DEFAULT_FOV = 30.0F;

float clean_dt(float dt) { return std::isfinite(dt) && dt > 0.0F ? dt : 0.0F; }
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A unit vector along v, or `fallback` when v has no usable length.
Vec3 unit_or(Vec3 v, Vec3 fallback) {
  const float len = glm::length(v);
  // Written as a negated comparison so that a NaN length takes the fallback too.
  if (!(len > 1e-6F) || !std::isfinite(len)) return fallback;
  return v / len;
}

std::string point(Vec3 v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }

}  // namespace

float wrap_angle(float a) {
  if (!std::isfinite(a)) return 0.0F;
  constexpr double tau = 2.0 * std::numbers::pi;
  // fmod keeps the sign of its input, hence the correction below. For 3π/2: 4.712 + 3.142 = 7.854,
  // the remainder is 1.571, and taking π off gives −π/2.
  double r = std::fmod(static_cast<double>(a) + std::numbers::pi, tau);
  if (r < 0.0) r += tau;
  if (r >= tau) r = 0.0;
  const auto out = static_cast<float>(r - std::numbers::pi);
  // Rounding to float may land on π itself, which belongs to −π.
  return out >= std::numbers::pi_v<float> ? -std::numbers::pi_v<float> : out;
}

void Approach::enter() {
  // z is left alone, so a leave in the middle of an approach starts from the current pose without
  // a jump.
  if (allowed) state = 1;
}

void Approach::leave() {
  if (allowed) state = 2;
}

void Approach::step(float dt) {
  // The gap shrinks to 0.9 of itself per 1/30 s. The power makes this independent of the frame
  // rate: two steps of 1/60 s leave the same gap as one of 1/30 s.
  const float k = 1.0F - std::pow(APPROACH_KEEP, clean_dt(dt) * FIELD_FPS);
  if (state == 1) {
    z += (1.0F - z) * k;
  } else if (state == 2) {
    z -= z * k;
    // The decay alone would never quite reach 0, so the state would never return to idle.
    if (z < CAMERA_SNAP) {
      state = 0;
      z = 0.0F;
    }
  }
}

Vec3 camera_forward(float yaw) { return {-std::sin(yaw), 0.0F, -std::cos(yaw)}; }
Vec3 camera_right(float yaw) { return {std::cos(yaw), 0.0F, -std::sin(yaw)}; }

View orbit(const FieldCamera& camera, const map::MapData& map, Vec3 hero, float hero_height) {
  View v;
  v.target = hero + Vec3{0.0F, hero_height * 0.5F, 0.0F};
  float yaw = camera.yaw;
  float height = map.camera.height;
  // The map gives a horizontal distance, so the length of the slanted line from target to eye is
  // computed here. The zone's distance below is blended in as such a slanted length already.
  float dist = std::hypot(map.camera.distance, map.camera.height);
  if (camera.zone && *camera.zone < map.camera_zones.size()) {
    const map::CameraZone& z = map.camera_zones[*camera.zone];
    // Depth of the hero past the zone's plane. The bend grows with it: at 2.5 into a length of 10,
    // a quarter of the zone's pose is applied, and past the full length all of it.
    const float s = glm::dot(z.normal, hero) - z.offset_d;
    if (s > 0.0F && z.length > 0.0F) {
      const float t = std::min(s / z.length, 1.0F);
      // Wrapping the difference makes the yaw turn the short way round.
      yaw += wrap_angle(z.yaw - yaw) * t;
      height += (z.height - height) * t;
      dist += (z.distance - dist) * t;
      v.target += z.shift * t;
    }
  }
  const float a = camera.approach.z;
  // At a = 1 the height is 3.3 and the distance 6, whatever the map or zone asked, which leaves
  // about 5.01 on the ground.
  height = (height - APPROACH_HEIGHT) * (1.0F - a) + APPROACH_HEIGHT;
  dist = (dist - APPROACH_DISTANCE) * (1.0F - a) + APPROACH_DISTANCE;
  // A height above the slanted length would give the root a negative number; with 0 the eye stands
  // straight over the target, the case up_hint serves.
  const float flat = std::sqrt(std::max(dist * dist - height * height, 0.0F));
  v.eye = v.target + Vec3{std::sin(yaw) * flat, height, std::cos(yaw) * flat};
  v.fov = map.camera.fov_degrees;
  v.up_hint = camera_forward(yaw);
  return v;
}

void update_camera_zone(FieldCamera& camera, const map::MapData& map, Vec3 hero, float hero_height, bool trace) {
  std::optional<std::size_t> hit;
  for (std::size_t i = 0; i < map.camera_zones.size(); ++i) {
    if (map.camera_zones[i].zone.contains(hero, 0.0F)) {
      hit = i;
      // Where zones overlap, the first in the map's list wins.
      break;
    }
  }
  // A hit of another sort does not bend the orbit, yet its rotate still decides below whether the
  // player may turn.
  const bool bends = hit && (map.camera_zones[*hit].sub == 4 || map.camera_zones[*hit].sub == 5);
  camera.zone = bends ? hit : std::nullopt;
  camera.free = !hit || map.camera_zones[*hit].rotate;
  if (camera.zone) camera.recentering = false;
  if (trace) {
    const View v = orbit(camera, map, hero, hero_height);
    fmt::print(stderr, "caméra : zone {} (rotation {}), héros {}, œil {}, visée {}\n",
               hit ? fmt::format("{}", *hit) : std::string("aucune"), camera.free, point(hero), point(v.eye),
               point(v.target));
  }
}

void turn_camera(FieldCamera& camera, bool left, bool right, float axis, float dt) {
  dt = clean_dt(dt);
  if (!std::isfinite(axis)) axis = 0.0F;
  // The lock masks the two actions but does not stop a recentering that is already under way.
  left = left && camera.free;
  right = right && camera.free;
  if (left && right) camera.recentering = true;
  if (camera.recentering) {
    const float gap = wrap_angle(camera.default_yaw - camera.yaw);
    if (std::fabs(gap) < CAMERA_SNAP) {
      camera.yaw = camera.default_yaw;
      // While both actions stay held, the recentering stays on and the axis has no effect.
      camera.recentering = left && right;
    } else {
      // Half the gap is the upper bound, so the yaw cannot overshoot. At 30 frames a second the
      // speed allows 0.075 rad: a gap of 1 closes by 0.075, a gap of 0.1 by 0.05.
      camera.yaw += std::copysign(std::min(RECENTER_SPEED * dt, std::fabs(gap) * 0.5F), gap);
    }
    return;
  }
  // With the axis at rest the yaw is not clamped, so a default yaw outside ±π/4 stands until the
  // player turns.
  if (camera.free && axis != 0.0F) {
    camera.yaw = std::clamp(wrap_angle(camera.yaw + axis * dt * TURN_SPEED), -TURN_LIMIT, TURN_LIMIT);
  }
}

void turn_camera(FieldCamera& camera, const input::Input& input, float dt) {
  turn_camera(camera, input.held(input::Action::CameraLeft), input.held(input::Action::CameraRight), input.camera(),
              dt);
}

void step_bob(FieldCamera& camera, float dt) {
  if (!camera.bob) return;
  // The speed is in degrees per 1/60 s: a speed of 2 turns the phase by 120° a second.
  const float turned = camera.bob_angle + camera.bob->first * 60.0F * clean_dt(dt);
  float r = std::isfinite(turned) ? std::fmod(turned, 360.0F) : 0.0F;
  if (r < 0.0F) r += 360.0F;
  // Adding 360 to a tiny negative remainder can round to 360 itself, which is outside the range.
  camera.bob_angle = r >= 360.0F ? 0.0F : r;
}

float bob_offset(const FieldCamera& camera) {
  if (!camera.bob) return 0.0F;
  const float off = std::cos(glm::radians(camera.bob_angle)) * camera.bob->second / BOB_DIVISOR;
  return std::isfinite(off) ? off : 0.0F;
}

void set_shake_signs(FieldCamera& camera, std::uint32_t draw) {
  // Bit 0 picks the sideways sign, bit 1 the vertical one: a draw of 2 gives (1, −1).
  camera.shake_signs = {(draw & 1U) == 0 ? 1.0F : -1.0F, (draw & 2U) == 0 ? 1.0F : -1.0F};
}

View field_view(const FieldCamera& camera, const map::MapData& map, Vec3 hero, float hero_height) {
  View v = orbit(camera, map, hero, hero_height);
  const float bob = bob_offset(camera);
  v.eye.y += bob;
  v.target.y += bob;
  // A running shake replaces the quake instead of adding to it. The quake fades with its time
  // left: 2 s give about 0.1.
  const float amplitude = camera.shaking ? SHAKE_AMPLITUDE : QUAKE_AMPLITUDE * std::max(camera.quake, 0.0F);
  if (amplitude > 0.0F && std::isfinite(amplitude)) {
    const Vec3 forward = unit_or(v.target - v.eye, {0.0F, 0.0F, -1.0F});
    const Vec3 right = unit_or(glm::cross(forward, Vec3{0.0F, 1.0F, 0.0F}), {1.0F, 0.0F, 0.0F});
    const Vec3 up = glm::cross(right, forward);
    // The offset lies in the plane of the screen and moves eye and target alike, so the direction
    // of view does not change.
    const Vec3 k = (right * camera.shake_signs.first + up * camera.shake_signs.second) * amplitude;
    v.eye += k;
    v.target += k;
  }
  return v;
}

glm::mat4 view_matrix(const View& view, float roll) {
  if (!finite(view.eye) || !finite(view.target)) return glm::mat4{1.0F};
  if (!std::isfinite(roll)) roll = 0.0F;
  const Vec3 axis = unit_or(view.target - view.eye, {0.0F, 0.0F, 1.0F});
  const glm::mat4 turn = glm::rotate(glm::mat4{1.0F}, roll, axis);
  Vec3 up = Vec3(turn * glm::vec4(0.0F, 1.0F, 0.0F, 0.0F));
  // The look-at needs an up that is not parallel to the axis; otherwise its cross product vanishes
  // and the matrix fills with NaN.
  if (!(glm::length(glm::cross(axis, up)) > 1e-4F)) {
    // Looking straight down or up: the walking forward is up on the screen.
    const Vec3 hint = unit_or(view.up_hint, {0.0F, 0.0F, -1.0F});
    up = Vec3(turn * glm::vec4(hint, 0.0F));
    // Last resort for a hint that is itself along the axis.
    if (!(glm::length(glm::cross(axis, up)) > 1e-4F)) up = Vec3(turn * glm::vec4(1.0F, 0.0F, 0.0F, 0.0F));
  }
  // Aims at eye + axis rather than at the target, which may coincide with the eye.
  return glm::lookAtRH(view.eye, view.eye + axis, up);
}

glm::mat4 view_proj(const View& view, float roll, float widen, float w, float h) {
  float fov = view.fov * widen;
  if (!std::isfinite(fov)) fov = DEFAULT_FOV;
  fov = std::clamp(fov, 1.0F, 179.0F);
  const float aspect = std::isfinite(w) && w > 0.0F ? w / (std::isfinite(h) ? std::max(h, 1.0F) : 1.0F) : 1.0F;
  return glm::perspectiveRH_ZO(glm::radians(fov), aspect, CAMERA_NEAR, CAMERA_FAR) * view_matrix(view, roll);
}

}  // namespace lumo::field
