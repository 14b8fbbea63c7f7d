/*
 * Places the battle camera for each frame and turns it into the eye, target and field of view to
 * draw with. The eye is either worked out from an orbit around the target or held as a free point,
 * and both pass through the rig's turn and offset in view(). Each step() runs the movers first,
 * then pull-in and spin, then shake and smoothing, since the last two read the view the earlier
 * ones produced. battle_eye() then picks the fixed, smoothed or direct view and adds the shake,
 * which view() leaves out.
 */
#include "runtime/battle/flow/camera.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/utf8.hpp"
#include "runtime/battle/state/rng.hpp"

namespace lumo::battle {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float FRAME = 1.0F / 30.0F;

float length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scale(const Vec3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
// A zero vector stays zero instead of dividing by zero.
Vec3 unit(const Vec3& v) {
  const float n = length(v);
  return n > 0 ? scale(v, 1.0F / n) : Vec3{};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Turns the point about the vertical axis through the origin before shifting it. A positive yaw
// carries +z towards +x, the same sense as orbit_angle.
Vec3 rig(const BattleCamera& c, const Vec3& p) {
  const float co = std::cos(c.rig_yaw);
  const float si = std::sin(c.rig_yaw);
  return {co * p[0] + si * p[2] + c.rig_offset[0], p[1] + c.rig_offset[1], co * p[2] - si * p[0] + c.rig_offset[2]};
}

}  // namespace

// Brings an angle into (-pi, pi]: 3.5 becomes about -2.783. NaN and infinity become 0.
float wrap_angle(float angle) {
  if (!std::isfinite(angle)) return 0.0F;
  float a = std::fmod(angle, 2.0F * PI);
  if (a > PI) a -= 2.0F * PI;
  if (a <= -PI) a += 2.0F * PI;
  return a;
}

// The distance is the slanted length from target to eye, so the ground radius follows by
// Pythagoras: distance 16.948 and height 5 give about 16.19. A height beyond the distance gives
// radius 0, with the eye straight above or below the target.
Vec3 orbit_eye(const BattleCamera& c) {
  const float radius = std::sqrt(std::max(c.orbit_distance * c.orbit_distance - c.orbit_height * c.orbit_height, 0.0F));
  return {c.target[0] + std::sin(c.orbit_angle) * radius, c.target[1] + c.orbit_height,
          c.target[2] + std::cos(c.orbit_angle) * radius};
}

void Mover::step(Vec3& p, float dt) {
  if (!active) return;
  const Vec3 d = sub(goal, p);
  const float w = length(d);
  const float a = acceleration * dt;
  const float e = speed * dt;
  if (a > w || w < 0.0001F) {
    p = goal;
    active = false;
    return;
  }
  float step = 0;
  // Speeds up while the way left exceeds the braking distance e²/(2a), otherwise slows down. With
  // e = 2 and a = 0.5 that distance is 4, so 3 left means braking: the step is min(1.5, 1.5) =
  // 1.5.
  if (w + 0.1F > e * e / std::max(2.0F * a, 0.000001F)) {
    speed = std::min(speed + acceleration, max_speed);
    step = speed * dt;
  } else {
    step = std::min(e - a, w / 2.0F);
    if (a > step) {
      p = goal;
      active = false;
      return;
    }
    speed = dt > 0 ? step / dt : 0;
  }
  // Capping the step at w keeps the point from passing the goal; w is at least 0.0001 here, so the
  // division holds.
  p = add(p, scale(d, std::min(step, w) / w));
}

BattleCamera BattleCamera::opening(std::uint64_t scene_rng) {
  BattleCamera c;
  c.scene_rng = scene_rng;
  c.target = {0.0F, -0.5F, -2.5F};
  c.orbit_angle = 0.15499674F;
  c.orbit_height = 5.0F;
  c.orbit_distance = 16.948452F;
  c.half_fov = 15.0F;
  c.smoothing = true;
  c.smoothed_view = c.view();
  return c;
}

CameraView BattleCamera::view() const {
  const Vec3 local_eye = free_eye ? eye : orbit_eye(*this);
  CameraView v{rig(*this, local_eye), rig(*this, target)};
  const float reach = std::hypot(v.eye[0], v.eye[2]);
  // Scaling x and z together pulls the eye inwards without changing its bearing from the origin.
  // The target is not limited.
  if (reach > EYE_REACH) {
    v.eye[0] *= EYE_REACH / reach;
    v.eye[2] *= EYE_REACH / reach;
  }
  v.eye[1] = std::min(v.eye[1], EYE_CEILING);
  return v;
}

void BattleCamera::rotate(float angle) {
  if (!free_eye) {
    orbit_angle = wrap_angle(orbit_angle + angle);
    return;
  }
  const Vec3 d = sub(eye, target);
  eye[0] = target[0] + std::cos(angle) * d[0] + std::sin(angle) * d[2];
  eye[2] = target[2] + std::cos(angle) * d[2] - std::sin(angle) * d[0];
}

float BattleCamera::to_orbit() {
  // The view must be taken before the rig is cleared, as it carries the rig's turn and offset into
  // the new orbit.
  const CameraView v = view();
  rig_offset = {};
  rig_yaw = 0;
  target = v.target;
  orbit_angle = std::atan2(v.eye[0] - v.target[0], v.eye[2] - v.target[2]);
  orbit_height = v.eye[1] - v.target[1];
  orbit_distance = length(sub(v.eye, v.target));
  free_eye = false;
  pull_in = false;
  idle_spin = false;
  spin_rate = 0;
  spin_left = 0;
  orbit_mover.active = false;
  target_mover.active = false;
  eye_mover.active = false;
  subject.reset();
  aim.reset();
  return orbit_angle;
}

void BattleCamera::step(float dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  // Angle, height and distance travel as one vector, so a single mover brings all three to their
  // goals together.
  Vec3 orbit{orbit_angle, orbit_height, orbit_distance};
  orbit_mover.step(orbit, dt);
  orbit_angle = orbit[0];
  orbit_height = orbit[1];
  orbit_distance = orbit[2];
  target_mover.step(target, dt);
  // Starting from the orbit's current eye lets the free eye take over without a jump.
  if (eye_mover.active) {
    Vec3 start = free_eye ? eye : orbit_eye(*this);
    eye_mover.step(start, dt);
    free_eye = true;
    eye = start;
  }
  // The rates below are per 1/30 s, so k is 1 at 30 steps a second and 0.5 at 60.
  const float k = dt / FRAME;
  if (!free_eye && pull_in && orbit_distance > 3.0F)
    orbit_distance = std::max(std::abs(orbit_height) + 0.01F, std::max(orbit_distance - 0.0048828125F * k, 3.0F));
  if (spin_left > 0) {
    rotate(spin_rate * k);
    spin_left -= 1000.0F * dt;
  }
  if (idle_spin) orbit_angle = wrap_angle(orbit_angle + 0.00341796875F * k);
  shake_offset = {};
  if (shake_left > 0 && shake_amplitude > 0) {
    const CameraView v = view();
    const Vec3 dir = unit(sub(v.target, v.eye));
    const Vec3 right = unit(Vec3{-dir[2], 0, dir[0]});
    const Vec3 up = cross(right, dir);
    Lcg draws(scene_rng);
    const float s = draws.fraction() < 0.5F ? -1.0F : 1.0F;
    const float r = draws.fraction() < 0.5F ? -1.0F : 1.0F;
    shake_offset = scale(add(scale(up, r), scale(right, s)), shake_amplitude);
    // The amplitude falls linearly to zero: with 300 ms left, a 100 ms step keeps 2/3, and the
    // next keeps 1/2 of that.
    shake_amplitude *= std::max(1.0F - 1000.0F * dt / shake_left, 0.0F);
    shake_left -= 1000.0F * dt;
  }
  if (smoothing) {
    const float f = std::pow(0.95F, k);
    const CameraView v = view();
    for (std::size_t i = 0; i < 3; ++i) {
      smoothed_view.eye[i] = (smoothed_view.eye[i] - v.eye[i]) * f + v.eye[i];
      smoothed_view.target[i] = (smoothed_view.target[i] - v.target[i]) * f + v.target[i];
    }
    // Smoothing ends itself once the gaps sum to 0.01 or less. smoothed_view then stands still, so
    // it needs setting again before smoothing is turned back on, as opening() does.
    smoothing = length(sub(smoothed_view.eye, v.eye)) + length(sub(smoothed_view.target, v.target)) > 0.01F;
  }
}

EyeView battle_eye(const BattleCamera& camera, const Getenv& env, std::span<const Vec3> bodies) {
  const auto text = env("LUMO_BATTLE_EYE");
  return battle_eye(camera, text ? std::optional<std::string>(*text) : std::nullopt, bodies);
}

EyeView battle_eye(const BattleCamera& camera, const std::optional<std::string>& text, std::span<const Vec3> bodies) {
  if (text) {
    std::vector<float> numbers;
    std::string_view rest = *text;
    while (true) {
      const auto comma = rest.find(',');
      const std::string piece(rest.substr(0, comma));
      char* end = nullptr;
      const float value = std::strtof(piece.c_str(), &end);
      if (end == piece.c_str() || !std::isfinite(value)) break;
      numbers.push_back(value);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    // Fewer than seven leading numbers leave the camera in charge. An eighth picks the body that
    // eye and target are measured from; an index outside `bodies` leaves them as given.
    if (numbers.size() >= 7) {
      EyeView e{{numbers[0], numbers[1], numbers[2]}, {numbers[3], numbers[4], numbers[5]}, numbers[6]};
      if (numbers.size() >= 8 && numbers[7] >= 0) {
        const auto who = static_cast<std::size_t>(numbers[7]);
        if (who < bodies.size()) {
          e.eye = add(e.eye, bodies[who]);
          e.target = add(e.target, bodies[who]);
        }
      }
      return e;
    }
  }
  const CameraView v = camera.fixed ? camera.fixed_view : camera.smoothing ? camera.smoothed_view : camera.view();
  return EyeView{add(v.eye, camera.shake_offset), add(v.target, camera.shake_offset), 2.0F * camera.half_fov};
}

Vec3 vec3_at(std::span<const formats::cfgbin::Value> values, std::size_t start) {
  Vec3 out{};
  for (std::size_t i = 0; i < 3; ++i) {
    if (start + i >= values.size()) break;
    const auto& v = values[start + i];
    if (const auto* n = std::get_if<formats::cfgbin::Int>(&v)) {
      // The cast reads the integer as signed, so 0xFFFFFFFF gives -1. Other value types and
      // missing entries leave 0.
      out[i] = static_cast<float>(static_cast<std::int32_t>(n->value));
    } else if (const auto* f = std::get_if<formats::cfgbin::Float>(&v)) {
      // A stored NaN or infinity never reaches the scene.
      out[i] = std::isfinite(f->value) ? f->value : 0.0F;
    }
  }
  return out;
}

std::optional<std::string> text_at(std::span<const formats::cfgbin::Value> values, std::size_t index) {
  if (index >= values.size()) return std::nullopt;
  const auto* s = std::get_if<formats::cfgbin::Str>(&values[index]);
  if (s == nullptr || !s->bytes) return std::nullopt;
  return core::utf8_lossy(std::span<const std::uint8_t>(*s->bytes));
}

}  // namespace lumo::battle
