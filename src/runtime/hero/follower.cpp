/*
 * Loads and draws the attendant who trails behind a leader. update moves the trail, and refresh
 * poses the model from it, so update comes first in a frame.
 */
#include "runtime/hero/follower.hpp"

#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "runtime/map/companion.hpp"

namespace lumo::hero {

std::optional<Follower> Follower::load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                       std::uint32_t place, const glm::vec3& position, float facing) {
  const auto sheet = map::companion::attendant(assets, place);
  if (!sheet || sheet->fights || !map::companion::model_folder(*sheet)) return std::nullopt;
  const std::int64_t n = *sheet->character;
  // Checked before the cast, which would otherwise wrap a number outside 32 bits to some other
  // character.
  if (n < 0 || n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  auto model = Hero::chara(gpu, assets, textures, static_cast<std::uint32_t>(n));
  if (!model) return std::nullopt;
  return Follower{place, std::move(*model), Trail(position, position, facing)};
}

void Follower::update(const glm::vec3& leader, Gaps gaps, float dt) {
  trail.follow(leader, gaps, dt, [this](std::string_view name) { return model.motion_speed(name); });
}

// The matrices apply in reverse of the calls: scale, turn, then move. The lift is therefore not
// multiplied by the scale.
void Follower::refresh(gfx::GpuDevice& gpu, float scale, float lift) {
  glm::mat4 at = glm::translate(glm::mat4(1.0F), trail.pos + glm::vec3(0.0F, lift, 0.0F));
  at = glm::rotate(at, trail.facing, {0.0F, 1.0F, 0.0F});
  at = glm::scale(at, glm::vec3(scale));
  model.pose_with(gpu, trail.anim, trail.time, true, trail.fade, at);
}

}  // namespace lumo::hero
