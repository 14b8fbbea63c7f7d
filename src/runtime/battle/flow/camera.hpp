// The battle camera: an orbit around a target point or a free eye looking at
// it, carried by three movers, with spin, pull-in, shake and smoothing. The
// field of view is kept in degrees, full angle (`2 × half_fov`, 30 at the
// start); LUMO_BATTLE_EYE gives it in the same unit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/cfgbin.hpp"
#include "runtime/battle/flow/flow_hooks.hpp"
#include "runtime/battle/state/who.hpp"

namespace lumo::battle {

using Vec3 = std::array<float, 3>;

struct CameraView {
  Vec3 eye{};
  Vec3 target{};
  friend bool operator==(const CameraView&, const CameraView&) = default;
};

struct EyeView {
  Vec3 eye{};
  Vec3 target{};
  float fov = 0;  // degrees, full angle
};

struct Mover {
  bool active = false;
  Vec3 goal{};
  float speed = 0;
  float max_speed = 0;
  float acceleration = 0;
  // Moves `p` toward the goal for `dt` seconds; stops the mover on arrival.
  void step(Vec3& p, float dt);
};

// The horizontal reach and the height the eye is held within.
inline constexpr float EYE_REACH = 17.0F;
inline constexpr float EYE_CEILING = 5.0F;

struct BattleCamera {
  std::optional<Who> subject;
  std::optional<Who> aim;
  bool free_eye = false;
  Vec3 eye{};
  Vec3 rig_offset{};
  float rig_yaw = 0;
  float spin_rate = 0;
  float spin_left = 0;
  float shake_amplitude = 0;
  float shake_left = 0;
  std::uint64_t scene_rng = 0;
  Mover orbit_mover;
  Mover target_mover;
  Mover eye_mover;
  bool smoothing = false;
  CameraView smoothed_view;
  bool fixed = false;
  CameraView fixed_view;
  Vec3 target{};
  float orbit_angle = 0;
  float orbit_height = 0;
  float orbit_distance = 0;
  float half_fov = 15.0F;
  Vec3 shake_offset{};
  bool pull_in = false;
  bool idle_spin = false;
  // The chases planned in this battle, and those since the camera last cut.
  std::uint32_t chases = 0;
  std::uint32_t uncut = 0;

  // The opening camera: an orbit with the eye at (2.5, 4.5, 13.5), already smoothed.
  static BattleCamera opening(std::uint64_t scene_rng);

  CameraView view() const;
  void step(float dt);
  void rotate(float angle);
  float to_orbit();
};

// An angle brought into −π .. π (0 for one that is not finite).
float wrap_angle(float angle);
// The eye of the camera's orbit about its look point, before its base moves it.
Vec3 orbit_eye(const BattleCamera& camera);

// The view the battle is drawn with; `bodies` gives the party fighters'
// positions for LUMO_BATTLE_EYE's eighth number (0 the hero, n companion n − 1).
EyeView battle_eye(const BattleCamera& camera, const Getenv& env, std::span<const Vec3> bodies);
// The same with the variable's value already read (none: unset).
EyeView battle_eye(const BattleCamera& camera, const std::optional<std::string>& eye, std::span<const Vec3> bodies);

// Three components of a list of table values from `start`: integers as floats, anything else 0.
Vec3 vec3_at(std::span<const formats::cfgbin::Value> values, std::size_t start);
std::optional<std::string> text_at(std::span<const formats::cfgbin::Value> values, std::size_t index);

}  // namespace lumo::battle
