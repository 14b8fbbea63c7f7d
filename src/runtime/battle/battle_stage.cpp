/*
 * Builds one shaded box per fighter and hands them all to the GPU as a single mesh. fighter_blocks
 * makes the vertices, prepare uploads them and notes whether blending is needed, and draw queues
 * the mesh. prepare must run first: until then draw adds nothing.
 */
#include "runtime/battle/battle_stage.hpp"

#include <algorithm>
#include <cmath>

namespace lumo::battle {

namespace {

// The six faces of a block standing on `feet`, two triangles each.
void add_block(std::vector<gfx::MeshVertex>& out, const Vec3& feet, std::array<float, 4> color) {
  const float r = BLOCK_WIDTH / 2.0F;
  const float x0 = feet[0] - r;
  const float x1 = feet[0] + r;
  const float y0 = feet[1];
  const float y1 = feet[1] + BLOCK_HEIGHT;
  const float z0 = feet[2] - r;
  const float z1 = feet[2] + r;
  const std::array<std::array<float, 3>, 8> c{
      {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}};
  // Counter-clockwise seen from outside; the sides darker than the top, so that the shape reads.
  const std::array<std::array<std::size_t, 4>, 6> faces{
      {{4, 5, 6, 7}, {1, 0, 3, 2}, {0, 4, 7, 3}, {5, 1, 2, 6}, {7, 6, 2, 3}, {0, 1, 5, 4}}};
  // In the order of the faces above: front, back, left, right, top, bottom.
  const std::array<float, 6> shade{0.85F, 0.6F, 0.7F, 0.7F, 1.0F, 0.4F};
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const auto& q = faces[f];
    const std::array<float, 4> col{color[0] * shade[f], color[1] * shade[f], color[2] * shade[f], color[3]};
    // Two triangles sharing the corners q[0] and q[2], both with the face's winding: 6 vertices a
    // face, 36 a block.
    for (const std::size_t i : {q[0], q[1], q[2], q[0], q[2], q[3]})
      out.push_back(gfx::MeshVertex::make(c[i], {0.0F, 0.0F, 0.0F}, {0.0F, 0.0F}, col));
  }
}

Vec3 plus(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

std::vector<gfx::MeshVertex> fighter_blocks(const ScreenView& view, const Vec3& origin) {
  std::vector<gfx::MeshVertex> out;
  for (std::size_t i = 0; i < view.party_places.size(); ++i) {
    const Vec3 at = plus(view.party_places[i], origin);
    // A place that is not finite skips the fighter. The colour goes by index, so a skipped hero
    // does not pass its colour to a companion.
    if (!finite(at)) continue;
    const auto& rgb = i == 0 ? HERO_COLOR : MATE_COLOR;
    add_block(out, at, {rgb[0], rgb[1], rgb[2], 1.0F});
  }
  for (const ScreenView::Foe& foe : view.foes) {
    const Vec3 at = plus(foe.place, origin);
    if (!finite(at)) continue;
    // A NaN fade counts as opaque, here and in blend_, where NaN < 1 is false.
    const float alpha = std::isfinite(foe.fade) ? std::clamp(foe.fade, 0.0F, 1.0F) : 1.0F;
    add_block(out, at, {FOE_COLOR[0], FOE_COLOR[1], FOE_COLOR[2], alpha});
  }
  return out;
}

EyeView moved_eye(const EyeView& eye, const Vec3& origin) {
  return {plus(eye.eye, origin), plus(eye.target, origin), eye.fov};
}

void BattleStage::prepare(gfx::GpuDevice& gpu, gfx::Textures& textures, const ScreenView& view, const Vec3& origin) {
  const auto vertices = fighter_blocks(view, origin);
  if (!made_) {
    white_ = textures.white(gpu);
    blocks_ = gpu.faced_mesh(vertices, gfx::Faces{gfx::Faces::kFront});
    made_ = true;
  } else {
    gpu.update_mesh(blocks_, vertices);
  }
  // draw reads this count and queues nothing when it is 0.
  blocks_.count = static_cast<std::uint32_t>(vertices.size());
  blend_ = std::any_of(view.foes.begin(), view.foes.end(), [](const ScreenView::Foe& f) { return f.fade < 1.0F; });
}

void BattleStage::draw(gfx::Frame& frame, const gfx::Textures& textures) const {
  if (!made_ || blocks_.count == 0) return;
  // The frame gets the address of blocks_, so the stage must neither move nor die before the frame
  // is drawn.
  frame.meshes.push_back(gfx::MeshDraw{&blocks_, &textures.get(white_), blend_});
}

}  // namespace lumo::battle
