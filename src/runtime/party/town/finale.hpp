// The arithmetic of the creation's end sequence: which frames of a carried-over
// `start` motion show when, the bone correspondence between the figurine and
// the motion's skeleton, the carried-over local transforms, and the wings'
// scale from the body build.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "formats/nitro/bmd0.hpp"
#include "runtime/field/appearance.hpp"

namespace lumo::party::finale {

// Animation frames of the game's clock: seconds × 1000 / 17.
float frames_of(float seconds);

// The two frames to blend and the fraction between them.
struct FramePick {
  std::size_t first = 0;
  std::size_t second = 0;
  float fraction = 0;
  friend bool operator==(const FramePick&, const FramePick&) = default;
};
// The frames of a `start` motion of `count` frames shown `frames` game frames
// into the finale: 0.18 animation frames a game frame from frame 1, held on
// min(count - 1, 50). A motion of fewer than two frames shows frame 0.
FramePick start_frames(std::size_t count, float frames);

// Per figurine bone, the index of its counterpart among the motion
// skeleton's bones (the first of that name), or none.
std::vector<std::optional<std::size_t>> bone_map(std::span<const std::string> figurine,
                                                 std::span<const std::string> skeleton);
// The figurine's waist height over the skeleton's (1 for a missing waist;
// the skeleton's at least 0.001).
float height_ratio(std::optional<float> figurine_waist, std::optional<float> skeleton_waist);

struct RestBone {
  glm::vec3 translation{0.0F};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1.0F};
};
// A model object's rest transform.
RestBone rest_of(const formats::nitro::bmd0::Object& object);

// The figurine's local transforms carrying the sampled locals of the
// skeleton over: rest rotation × counterpart rest⁻¹ × sampled rotation, the
// rest scale, and the rest translation plus `ratio` × the counterpart's move.
// A bone without a counterpart, or whose sampled axes have no length, keeps
// its rest transform or rotation.
std::vector<glm::mat4> retarget(std::span<const RestBone> figurine, std::span<const RestBone> skeleton,
                                std::span<const glm::mat4> sampled, std::span<const std::optional<std::size_t>> map,
                                float ratio);

// The wings' horizontal and vertical scale for a body build.
std::pair<float, float> wings_scale(const field::Build& build);

}  // namespace lumo::party::finale
