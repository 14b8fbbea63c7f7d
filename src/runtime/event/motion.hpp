// Named motions of animated models: the passes of joint animations and
// timeline tables, their lookup with fallbacks, the local bone matrices of a
// motion at a time, blending with a frozen earlier pose, and the palette tint
// of models.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "formats/nitro/bca0.hpp"
#include "formats/nitro/bmd0.hpp"
#include "runtime/assets.hpp"
#include "runtime/gfx/frame.hpp"

namespace lumo::event {

using formats::nitro::bca0::JointAnimation;
using formats::nitro::bmd0::Object;

// One named pass of an animation, in animation frames.
struct Motion {
  std::shared_ptr<const JointAnimation> anim;  // shared by the motions cut from one file
  float first = 0.0f;
  float last = 0.0f;
  float speed = 0.0f;  // frames per 17 ms tick
  bool own = false;    // a whole animation of its own file: may fade from the previous one

  float duration() const;  // max(last − first, 0)
  // One local matrix per object at t frames into the pass: wrapped when
  // looping, else held at the end.
  std::vector<glm::mat4> locals(std::span<const Object> objects, float t, bool looping) const;
};

// Motion name → motion; a std::map keeps nodes stable and names in byte order.
using MotionMap = std::map<std::string, Motion, std::less<>>;
// The table of one model, shared with the scenes that load motions into it.
// Never hold a `Motion&` across a call that may insert.
using Motions = std::shared_ptr<MotionMap>;

// The frozen pose of the previous motion while a fade runs.
struct Fade {
  std::string anim;
  float at = 0.0f;
  bool looping = false;
  float weight = 0.0f;  // 1 when the fade starts, 0 after 200 ms
  friend bool operator==(const Fade&, const Fade&) = default;
};

// The shown pose of a party member that a scene plays and the field draws.
struct PartyPose {
  glm::vec3 pos{0.0f};
  float facing = 0.0f;
  std::string anim;  // empty: the rest pose
  float at = 0.0f;
  bool looping = false;
  bool visible = true;
  std::optional<Fade> fade;
};

// 17 ms ticks in a scene step of 1/30 s, computed step by step in single precision.
inline const float TICKS_PER_STEP = 1000.0f / 30.0f / 17.0f;

// A tint: mode 0 adds the colour, 1 fills, 2 multiplies.
struct Tint {
  std::int32_t mode = 0;
  glm::vec3 color{0.0f};
  friend bool operator==(const Tint&, const Tint&) = default;
};
// The tint of the celestial race's members among humans.
inline const Tint SKYBORN_TINT{0, {8.0f / 31.0f, 6.0f / 31.0f, 16.0f / 31.0f}};

// Adds the motions of every file of the folder `dir`; `nodes` is the object
// count of the skeleton that plays them.
void load_motions(const Assets& assets, std::string_view dir, std::size_t nodes, MotionMap& motions);
// The same over an explicit list of files. Unreadable or ill-fitting files
// and rows are skipped silently.
void load_motion_files(const Assets& assets, std::span<const std::string> files, std::size_t nodes, MotionMap& motions);

// The exact name, else "stand", else `only_motion`.
std::optional<Motion> find_motion(const MotionMap& motions, std::string_view name);
// The motion of a scene companion: without a table of its own, `find_motion`
// on the scene's table; with one, the exact name in its own table, then in
// the scene's, then `find_motion` on its own (its own stand motion).
std::optional<Motion> mate_motion(const MotionMap& scene, const MotionMap* own, std::string_view name);

// When every motion shares one animation: the timeline pass of smallest name,
// else the whole-file motion of smallest name; none otherwise.
std::optional<Motion> only_motion(const MotionMap& motions);

// The local matrices of motion `anim` at `at`, blended with the fade's pose
// when it has weight and the same length; none means the rest pose.
std::optional<std::vector<glm::mat4>> pose_locals(const MotionMap& motions, std::span<const Object> objects,
                                                  std::string_view anim, float at, bool looping,
                                                  const std::optional<Fade>& fade);

// a and b blended with weight w of b: scale and translation linearly, the
// rotation along the shorter arc.
glm::mat4 blend(const glm::mat4& a, const glm::mat4& b, float w);

// Recolours the vertices in place (alpha untouched).
void tint(std::span<gfx::MeshVertex> vertices, const Tint& t);

// Whether a tint recolours the material: it names a texture and a palette.
bool paletted(const formats::nitro::bmd0::Material& material);

}  // namespace lumo::event
