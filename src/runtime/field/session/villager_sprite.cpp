/*
 * Turns a character's sprite sheet into textures and draws the character as one quad facing the
 * eye. Loading gives a `SpriteFrames` that sprites can share; `VillagerSprite::pose` then picks
 * the frame and rewrites the sprite's own quad. It keeps the position between calls, since a
 * freely moving character counts as walking when it has moved since the last pose.
 */
#include "runtime/field/session/villager_sprite.hpp"

#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/try.hpp"
#include "formats/spr.hpp"
#include "runtime/hero/hero.hpp"

namespace lumo::field {

namespace {

// A character that moved more than this since its last pose walks.
constexpr float WALKED = 0.0001F;
// The clock of the walking steps, kept short so that a long session never
// loses the fraction that picks the step.
constexpr double STEP_CYCLE_SECONDS = 3600.0;

}  // namespace

std::string sprite_file(std::string_view name) {
  return name.ends_with(".spr") ? fmt::format("data/ani/{}", name) : fmt::format("data/ani/{}.spr", name);
}

core::Result<SpriteFrames> load_sprite_sheet(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                             std::string_view name) {
  const std::string path = sprite_file(name);
  LUMO_TRY_ASSIGN(const Bytes bytes, assets.read(path));
  auto sheet = formats::spr::parse(bytes);
  if (!sheet) return std::unexpected(core::Error(sheet.error()).context(path));
  std::vector<std::uint32_t> order;
  if (const auto layout = map::npc::villager_layout(*sheet)) {
    order.assign(layout->begin(), layout->end());
  } else {
    for (std::uint32_t k = 0; k < sheet->frames.size(); ++k) order.push_back(k);
  }
  SpriteFrames out;
  // Here 0 means not registered yet. The order may name a frame more than once, and since the
  // pixels are moved out on registration, a repeat must reuse the texture already made.
  std::vector<gfx::TexId> made(sheet->frames.size(), 0);
  for (const std::uint32_t k : order) {
    // An index beyond the sheet is dropped, so the result can hold fewer frames than the order.
    if (k >= sheet->frames.size()) continue;
    if (made[k] == 0) {
      formats::SpriteFrame& f = sheet->frames[k];
      made[k] = textures.add_sprite(gpu, gfx::Image{f.width, f.height, std::move(f.rgba)});
    }
    out.frames.push_back(made[k]);
  }
  const float pixel = hero::sprite_pixel();
  const bool framed = !sheet->frames.empty();
  // Taken from the sheet's frame 0, whatever frame the order puts first. Moving the pixels out
  // above left its width and height intact.
  out.width = static_cast<float>(framed ? sheet->frames[0].width : FRAMELESS_WIDTH) * pixel;
  out.height = static_cast<float>(framed ? sheet->frames[0].height : FRAMELESS_HEIGHT) * pixel;
  return out;
}

core::Result<SpriteFrames> load_sprite_frames(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                              std::string_view name) {
  LUMO_TRY_ASSIGN(SpriteFrames out, load_sprite_sheet(gpu, assets, textures, name));
  if (out.frames.empty()) return std::unexpected(core::Error::format("{} : planche sans image", sprite_file(name)));
  return out;
}

std::array<gfx::MeshVertex, 6> sprite_vertices(const std::array<map::Vec3, 4>& quad) {
  constexpr std::array<float, 4> WHITE{1.0F, 1.0F, 1.0F, 1.0F};
  constexpr std::array<std::array<float, 2>, 4> UV{{{0.0F, 1.0F}, {1.0F, 1.0F}, {1.0F, 0.0F}, {0.0F, 0.0F}}};
  const auto corner = [&](std::size_t k) {
    return gfx::MeshVertex::make({quad[k].x, quad[k].y, quad[k].z}, {0.0F, 0.0F, 0.0F}, UV[k], WHITE);
  };
  // Both triangles share the diagonal from corner 0 to corner 2. The bottom corners take v = 1 and
  // the top ones v = 0, which puts the image's first row at the top.
  return {corner(0), corner(1), corner(2), corner(0), corner(2), corner(3)};
}

void write_quad(gfx::GpuDevice& gpu, std::optional<gfx::Mesh>& mesh, const std::array<map::Vec3, 4>& quad) {
  const auto vertices = sprite_vertices(quad);
  if (mesh)
    gpu.update_mesh(*mesh, vertices);
  else
    mesh = gpu.mesh(vertices);
}

void VillagerSprite::pose(gfx::GpuDevice& gpu, map::Vec3 position, float facing, map::Vec3 eye, double time,
                          map::npc::Gait gait) {
  if (!frames_ || frames_->frames.empty()) return;
  using Kind = map::npc::Gait::Kind;
  // Must be worked out before `last_` is overwritten below. At the first pose `last_` is empty, so
  // a Free character starts out standing.
  const bool walking =
      gait.kind == Kind::Walk || (gait.kind == Kind::Free && last_ && glm::distance(*last_, position) > WALKED);
  last_ = position;
  // A speed of 0.5 turns 10 s into 5 s. A negative speed freezes the steps at 0, and a non-finite
  // one leaves the time unscaled.
  if (gait.kind == Kind::Walk) time *= std::isfinite(gait.speed) ? std::max(gait.speed, 0.0F) : 1.0F;
  // Wrapped in double before the narrowing to float: 3725 s becomes 125 s. Negative or non-finite
  // time counts as 0.
  const double t = std::isfinite(time) ? std::fmod(std::max(time, 0.0), STEP_CYCLE_SECONDS) : 0.0;
  slot_ = map::npc::sprite_frame(frames_->frames.size(), facing, position, eye, walking, static_cast<float>(t));
  // A slot past the end shows frame 0, while `slot_` keeps the number as computed.
  shown_ = frames_->frames[slot_ < frames_->frames.size() ? slot_ : 0];
  write_quad(gpu, mesh_, map::npc::sprite_quad(position, eye, frames_->width, frames_->height));
}

}  // namespace lumo::field
