// The companion the story attaches to the hero: a character that does not
// fight, walking behind the last of the party's file on the field.
#pragma once

#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

#include "runtime/assets.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/hero/hero.hpp"
#include "runtime/hero/trail.hpp"

namespace lumo::hero {

struct Follower {
  // The attendant sheet it was made from.
  std::uint32_t place = 0;
  Hero model;
  Trail trail;

  // The companion of sheet `place` standing at `position`: none when the
  // sheet is missing or has fewer than two values, when it fights (it joins
  // the party instead), or when its model "data/chara_sub/s{value 0}.chr"
  // cannot be loaded.
  static std::optional<Follower> load(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                      std::uint32_t place, const glm::vec3& position, float facing);
  // One frame of walking in the steps of `leader`.
  void update(const glm::vec3& leader, Gaps gaps, float dt);
  // The model posed where the trail stands, raised by `lift`, in its motion.
  void refresh(gfx::GpuDevice& gpu, float scale, float lift);
};

}  // namespace lumo::hero
