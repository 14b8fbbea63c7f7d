/*
 * Works out the pose and scale numbers of an end sequence with free functions that share no state.
 * bone_map and height_ratio prepare two inputs of retarget, rest_of supplies its rest bones, and
 * the caller brings the sampled matrices, for which start_frames tells the frames to blend.
 * wings_scale stands apart and depends on the body build alone.
 */
#include "runtime/party/town/finale.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

namespace lumo::party::finale {

namespace {

// (skeleton bone, figurine bone)
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kBones{{
    {"root", "root"},
    {"d_b000", "p_b000"},
    {"waist", "waist"},
    {"chest", "chest"},
    {"head", "head"},
    {"manto1", "usiro"},
    {"arm1L", "arm0L"},
    {"arm2L", "arm1L"},
    {"arm1R", "arm0R"},
    {"arm2R", "arm1R"},
    {"leg1L", "leg0L"},
    {"leg2L", "leg1L"},
    {"leg1R", "leg0R"},
    {"leg2R", "leg1R"},
}};

glm::mat4 compose(const glm::vec3& t, const glm::quat& r, const glm::vec3& s) {
  return glm::translate(glm::mat4(1.0F), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0F), s);
}

}  // namespace

float frames_of(float seconds) { return seconds * 1000.0F / 17.0F; }

FramePick start_frames(std::size_t count, float frames) {
  const std::size_t last = count == 0 ? 0 : std::min<std::size_t>(count - 1, 50);
  // Below two frames the range [1, last] is empty: clamping would be undefined, show the first frame.
  if (last < 1) return {};
  const float top = static_cast<float>(last);
  // At 10 game frames p is 2.8, which blends frames 2 and 3 by 0.8. At 1000 game frames a motion
  // of 60 frames is held at 50, with both picks on 50 and a fraction of 0.
  float p = 0.18F * frames + 1.0F;
  // NaN has to go before the clamp, which would let it through to the integer cast below, where it
  // is undefined.
  p = std::isnan(p) ? 1.0F : std::clamp(p, 1.0F, top);
  const auto first = static_cast<std::size_t>(std::floor(p));
  return {first, std::min(first + 1, last), p - std::floor(p)};
}

std::vector<std::optional<std::size_t>> bone_map(std::span<const std::string> figurine,
                                                 std::span<const std::string> skeleton) {
  std::vector<std::optional<std::size_t>> out;
  out.reserve(figurine.size());
  for (const std::string& bone : figurine) {
    const auto row = std::find_if(kBones.begin(), kBones.end(), [&](const auto& r) { return r.second == bone; });
    std::optional<std::size_t> match;
    if (row != kBones.end()) {
      const auto it = std::find(skeleton.begin(), skeleton.end(), row->first);
      if (it != skeleton.end()) match = static_cast<std::size_t>(it - skeleton.begin());
    }
    // One entry is pushed per figurine bone, matched or not, because retarget reads the map by
    // figurine index.
    out.push_back(match);
  }
  return out;
}

float height_ratio(std::optional<float> figurine_waist, std::optional<float> skeleton_waist) {
  const float f = figurine_waist.value_or(1.0F);
  // The floor keeps the division from blowing up on a zero or negative waist. Waists of 0.9 and
  // 0.6 give 1.5.
  const float d = skeleton_waist ? (*skeleton_waist > 0.001F ? *skeleton_waist : 0.001F) : 1.0F;
  return f / d;
}

RestBone rest_of(const formats::nitro::bmd0::Object& object) {
  const auto& r = object.rotation;
  // glm fills a matrix column by column, so the first three values become the first column.
  const glm::mat3 m(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
  return {object.translation, glm::quat_cast(m), object.scale};
}

std::vector<glm::mat4> retarget(std::span<const RestBone> figurine, std::span<const RestBone> skeleton,
                                std::span<const glm::mat4> sampled, std::span<const std::optional<std::size_t>> map,
                                float ratio) {
  std::vector<glm::mat4> out;
  out.reserve(figurine.size());
  for (std::size_t b = 0; b < figurine.size(); ++b) {
    const RestBone& rest = figurine[b];
    const auto k = b < map.size() ? map[b] : std::nullopt;
    if (!k || *k >= skeleton.size() || *k >= sampled.size()) {
      out.push_back(compose(rest.translation, rest.rotation, rest.scale));
      continue;
    }
    const glm::mat4& a = sampled[*k];
    const glm::vec3 x(a[0]), y(a[1]), z(a[2]);
    const float lx = glm::length(x), ly = glm::length(y), lz = glm::length(z);
    glm::quat rotation = rest.rotation;
    if (lx > 0 && ly > 0 && lz > 0 && std::isfinite(lx + ly + lz)) {
      // Dividing each axis by its length takes the sampled scale out, since quat_cast expects a
      // pure rotation.
      const glm::quat moved = glm::quat_cast(glm::mat3(x / lx, y / ly, z / lz));
      // When the sample equals the skeleton's rest, the last two factors cancel and the figurine
      // keeps its own rest rotation.
      rotation = rest.rotation * glm::inverse(skeleton[*k].rotation) * moved;
    }
    const glm::vec3 translation = rest.translation + ratio * (glm::vec3(a[3]) - skeleton[*k].translation);
    out.push_back(compose(translation, rotation, rest.scale));
  }
  return out;
}

std::pair<float, float> wings_scale(const field::Build& build) {
  const std::int32_t h = build.height;
  const std::int32_t w = build.width;
  // A height of 4096 gives 266.24, cut to 266, hence a scale of 1; 2048 gives 133 / 266, or 0.5.
  const float sy = h < 1 ? 1.0F : static_cast<float>(std::trunc(0.065 * h)) / 266.0F;
  const std::int32_t h2 = h < 1 ? 4096 : h;
  const std::int32_t w2 = w >= 1 ? w : 4096;
  // At most 32767 × 32767 + 2048: within 32 bits.
  const std::int32_t p = ((w2 & 0x7FFF) * h2 + 2048) >> 12;
  const float sxz = static_cast<float>(std::trunc(0.065 * std::max(p, 1))) / 266.0F;
  return {sxz, sy};
}

}  // namespace lumo::party::finale
