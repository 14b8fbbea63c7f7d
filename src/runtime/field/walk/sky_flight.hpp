// The flying express on the sky map in the running field: the stick steers
// the engine, Confirm asks whether to descend and Cancel whether to go back
// into the carriage; a descent ends in the map the ground below names and a
// climb hands over to its scene. The flight takes free exploration's place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "runtime/field/walk/sky.hpp"

namespace lumo::field {

class Field;
struct Explore;
struct FrameInput;

// The carriage the express's Cancel question goes back to, and where.
inline constexpr std::int32_t EXPRESS_CARRIAGE = 6401;
inline constexpr glm::vec3 CARRIAGE_ARRIVAL{3.5F, 0.599853515625F, -3.5F};
inline constexpr float CARRIAGE_YAW = 0x25C2 / 4096.0F;
// The express's questions are its texts by number.
inline constexpr std::string_view EXPRESS_TEXTS = "data/bin/menu/str_ark.gp2/str_ark_<LG>.nat";
// The ground attributes under the express are read from this far above it.
inline constexpr float GROUND_PROBE = 11.0F;
// A stick pushed farther than this on an axis steers.
inline constexpr float STICK = 0.3F;

// The stick's direction as an angle added to the camera's yaw; none when it
// is not pushed past STICK on any axis.
std::optional<float> stick_heading(float x, float y);

// A tap reaches the engine or the ground below the hero within this part of the screen's height.
inline constexpr float TAP_REACH = 0.09F;
// A touch steers once held this many frames of 1/30 s, from this far off the engine, in pixels.
inline constexpr float TOUCH_FRAMES = 5.0F;
inline constexpr float TOUCH_DEAD_ZONE = 4.0F;

// A point's place on a screen of `screen` pixels under `view_proj`, y
// downward; none when it lies behind the camera or off the numbers.
std::optional<glm::vec2> screen_point(const glm::mat4& view_proj, glm::vec3 at, glm::vec2 screen);
// The question a tap asks: to descend when it falls nearer the ground below
// the hero, else to go back into the carriage; none when neither point is
// within TAP_REACH of the screen's height.
std::optional<std::int32_t> tap_question(glm::vec2 tap, std::optional<glm::vec2> engine,
                                         std::optional<glm::vec2> ground, float screen_h);
// The heading a touch steers the express to, from the engine's point on the
// screen and the camera's eye and target; none within TOUCH_DEAD_ZONE.
std::optional<float> touch_heading(glm::vec2 touch, glm::vec2 engine, glm::vec3 eye, glm::vec3 target);

// Whether the ground record under (x, z), read from `from` down, lets the express land.
bool landing_below(const Field& field, glm::vec3 at);

// One frame of the flight, while the field has one and no window is open.
void sky_frame(Field& field, Explore& explore, const FrameInput& input, float dt);

// The open question's text (cut before its choice, read when it was asked) and cursor, for the window.
struct SkyQuestionView {
  std::string text;
  std::size_t cursor = 0;
};
std::optional<SkyQuestionView> sky_question_view(const Explore& explore);

}  // namespace lumo::field
