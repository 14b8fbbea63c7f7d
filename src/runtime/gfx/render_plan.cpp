/*
 * Reduces a const frame to plain CPU data in three independent steps, with no state kept between
 * calls. Uniforms come back by value, while vertices and mesh draws replace what the caller's
 * vectors held. The planned draws carry the frame's own mesh and texture pointers, so those
 * objects must outlive the plan.
 */
#include "runtime/gfx/render_plan.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

namespace lumo::gfx {

namespace {

void put(UniformBytes& out, std::size_t offset, std::array<float, 4> v) {
  std::memcpy(out.data() + offset, v.data(), sizeof v);
}

void put(UniformBytes& out, std::size_t offset, const glm::mat4& m) {
  std::memcpy(out.data() + offset, glm::value_ptr(m), sizeof(float) * 16);
}

bool finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

std::array<float, 4> with_w(const std::array<float, 3>& v, float w) { return {v[0], v[1], v[2], w}; }

}  // namespace

UniformBytes pack_uniforms(const Frame& frame) {
  namespace o = uniform_offset;
  // Zeroed first, because the branches below leave some members unwritten: without lights, for
  // instance, the light colours and the ambient stay 0.
  UniformBytes out{};
  put(out, o::kViewProj, frame.view_proj);
  put(out, o::kView, frame.view);
  glm::mat4 proj{1.0f};
  // A NaN determinant fails this comparison too; an infinite one passes and is caught by `finite`.
  if (std::abs(glm::determinant(frame.view)) > 0.0f) {
    const glm::mat4 p = frame.view_proj * glm::inverse(frame.view);
    if (finite(p)) proj = p;
  }
  put(out, o::kProj, proj);
  put(out, o::kLight, frame.light);
  put(out, o::kTint, with_w(frame.tint, 1.0f));
  if (frame.grade) {
    put(out, o::kGrade, with_w(frame.grade->mult, frame.grade->brightness));
    // Contrast goes in squared, so 1.5 is stored as 2.25. The 1 beside it is present only with a
    // grade.
    put(out, o::kGrade2, {frame.grade->contrast * frame.grade->contrast, 1.0f, 0.0f, 0.0f});
  } else {
    put(out, o::kGrade, {1.0f, 1.0f, 1.0f, 0.0f});
  }
  if (frame.lights) {
    put(out, o::kL0Dir, with_w(frame.lights->dirs[0], 0.0f));
    put(out, o::kL0Col, with_w(frame.lights->colors[0], 0.0f));
    put(out, o::kL1Dir, with_w(frame.lights->dirs[1], 0.0f));
    put(out, o::kL1Col, with_w(frame.lights->colors[1], 0.0f));
    put(out, o::kAmbient, with_w(frame.lights->ambient, 1.0f));
  } else {
    put(out, o::kL0Dir, {0.0f, -1.0f, 0.0f, 0.0f});
    put(out, o::kL1Dir, {0.0f, -1.0f, 0.0f, 0.0f});
  }
  if (frame.fog) {
    const Fog& fog = *frame.fog;
    put(out, o::kFogCol, fog.color);
    // A shift of 3 gives a step of 128. Capping the shift at 10 keeps the step at 1 or more.
    const auto step = static_cast<float>(0x400u >> std::min(fog.shift, 10u));
    put(out, o::kFogP, {static_cast<float>(fog.offset), step, fog.alpha_only ? 1.0f : 0.0f, 1.0f});
    for (std::size_t k = 0; k < fog.table.size(); ++k) {
      // Entries above 127 count as 127, so 200 gives a density of 1.0.
      const float density = static_cast<float>(std::min<std::uint8_t>(fog.table[k], 127)) / 127.0f;
      std::memcpy(out.data() + o::kFogT + 4 * k, &density, sizeof density);
    }
  } else {
    put(out, o::kFogP, {0.0f, 1.0f, 0.0f, 0.0f});
  }
  return out;
}

std::size_t sprite_capacity(std::size_t current, std::size_t count) {
  if (count <= current) return current;
  return std::bit_ceil(count);
}

void sprite_vertices(std::span<const SpriteDraw> sprites, Extent size, std::vector<SpriteVertex>& out) {
  out.resize(sprites.size() * 6);
  // An empty surface counts as one pixel, which avoids a division by zero.
  const float w = static_cast<float>(std::max(size.width, 1u));
  const float h = static_cast<float>(std::max(size.height, 1u));
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    const SpriteDraw& s = sprites[i];
    // On a surface 256 wide, x 64 and width 128 give -0.5 and 0.5. The y formula is reversed
    // because pixels run down and device coordinates run up.
    const float x0 = 2.0f * s.rect[0] / w - 1.0f;
    const float x1 = 2.0f * (s.rect[0] + s.rect[2]) / w - 1.0f;
    const float y0 = 1.0f - 2.0f * s.rect[1] / h;
    const float y1 = 1.0f - 2.0f * (s.rect[1] + s.rect[3]) / h;
    const auto [u0, v0, u1, v1] = s.uv;
    SpriteVertex* v = out.data() + 6 * i;
    v[0] = {{x0, y0}, {u0, v0}, s.color};
    v[1] = {{x1, y0}, {u1, v0}, s.color};
    v[2] = {{x1, y1}, {u1, v1}, s.color};
    v[3] = {{x0, y0}, {u0, v0}, s.color};
    v[4] = {{x1, y1}, {u1, v1}, s.color};
    v[5] = {{x0, y1}, {u0, v1}, s.color};
  }
}

void plan_meshes(const Frame& frame, std::vector<PlannedDraw>& out) {
  out.clear();
  const bool frame_fog = frame.fog.has_value();
  // No pipeline has index -1, so the first kept draw always switches.
  int previous = -1;
  for (const bool blended : {false, true}) {
    for (const MeshDraw& draw : frame.meshes) {
      if (draw.blend != blended || draw.mesh == nullptr || draw.texture == nullptr) continue;
      if (draw.mesh->count == 0 || draw.mesh->handle == 0 || draw.texture->handle == 0) continue;
      const bool fogged = (draw.mesh->fog || draw.texture->fog) && frame_fog;
      const std::uint8_t index = pipeline_index(fogged, blended, draw.mesh->faces);
      // Fogged, blended and faces 2 give 6 + 3 + 2 = 11. Skipped draws never touch `previous`, so
      // the flag compares draws that are really issued.
      out.push_back({draw.mesh, draw.texture, index, index != previous});
      previous = index;
    }
  }
}

}  // namespace lumo::gfx
