// The field camera: a rigid orbit around the middle of the hero's body, bent
// by the map's camera zones, turned by the player within ±45° around 0,
// pulled closer during gestures (the approach), with a slow bob and a shake
// laid over it; and the matrices the drawing takes from it.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <glm/mat4x4.hpp>

#include "runtime/map/map_data.hpp"

namespace lumo::input {
class Input;
}

namespace lumo::field {

using map::Vec3;

inline constexpr float APPROACH_HEIGHT = 3.3F;
inline constexpr float APPROACH_DISTANCE = 6.0F;
inline constexpr float CAMERA_NEAR = 1.0F;
inline constexpr float CAMERA_FAR = 400.0F;
// Under this gap the approach ends and recentering snaps.
inline constexpr float CAMERA_SNAP = 40.0F / 4096.0F;
inline constexpr float TURN_SPEED = 1.5F;
inline constexpr float RECENTER_SPEED = 2.25F;
inline constexpr float TURN_LIMIT = 0.785398163F;  // π/4
inline constexpr float SHAKE_AMPLITUDE = 0x333 / 4096.0F;
inline constexpr float QUAKE_AMPLITUDE = 0.0498046875F;  // per second of quake left

// The shortest gap form of an angle: a value in [−π, π); 0 for a value that is
// not finite.
float wrap_angle(float a);

// The camera's pull towards the close pose while the hero makes a gesture.
struct Approach {
  bool allowed = false;
  std::uint8_t state = 0;  // 0 idle, 1 approaching, 2 leaving
  float z = 0.0F;          // 0 the base orbit, 1 the close pose

  void enter();
  void leave();
  void step(float dt);
  friend bool operator==(const Approach&, const Approach&) = default;
};

struct FieldCamera {
  float yaw = 0.0F;
  float default_yaw = 0.0F;
  bool recentering = false;
  std::optional<std::size_t> zone;  // the camera zone that bends the orbit
  bool free = true;                 // the player may turn the camera
  Approach approach;
  std::optional<std::pair<float, float>> bob;  // speed, amplitude
  float bob_angle = 0.0F;                      // degrees, in [0, 360)
  bool shaking = false;
  float quake = 0.0F;  // seconds of the zoom's quake left
  std::pair<float, float> shake_signs{1.0F, 1.0F};
};

// An eye and the point it looks at; `fov` in degrees; `up` the direction the
// look-at takes as up when the eye looks straight along the vertical.
struct View {
  Vec3 eye{0.0F};
  Vec3 target{0.0F};
  float fov = 30.0F;
  Vec3 up_hint{0.0F, 0.0F, -1.0F};
};

// The hero's walking frame of the base yaw (not the blended one).
Vec3 camera_forward(float yaw);
Vec3 camera_right(float yaw);

// The field orbit alone (no bob, no shake) for a hero with feet at `hero`.
View orbit(const FieldCamera& camera, const map::MapData& map, Vec3 hero, float hero_height);

// The zone the hero stands in: only sorts 4 and 5 bend the camera; the hit's
// `rotate` says whether the player may turn it. With `trace`, one line on the
// error output.
void update_camera_zone(FieldCamera& camera, const map::MapData& map, Vec3 hero, float hero_height, bool trace);

// The player's turn for one frame: both actions recenter on the map's yaw,
// else the camera axis turns the yaw, kept within ±π/4 around 0.
void turn_camera(FieldCamera& camera, bool left, bool right, float axis, float dt);
void turn_camera(FieldCamera& camera, const input::Input& input, float dt);

// The bob's phase advances with its speed; its offset is added to the height
// of eye and target.
void step_bob(FieldCamera& camera, float dt);
float bob_offset(const FieldCamera& camera);

// The shake's two signs from a draw of 0 to 3 of the field's generator.
void set_shake_signs(FieldCamera& camera, std::uint32_t draw);

// What the screen shows in free exploration: the orbit, the bob, the shake.
View field_view(const FieldCamera& camera, const map::MapData& map, Vec3 hero, float hero_height);

// The look-at of a view turned by `roll` radians about its axis. Always
// finite: an eye on its target looks along +z, and an eye straight above or
// below takes the view's `up_hint`.
glm::mat4 view_matrix(const View& view, float roll);
// Projection × view for a window of w × h pixels, the field of view widened by
// `widen`; a window of height 0 counts as 1, of width 0 gives aspect 1, and
// the angle is kept within 1° to 179°.
glm::mat4 view_proj(const View& view, float roll, float widen, float w, float h);

}  // namespace lumo::field
