// The map's characters as they live during free exploration: each wanders on
// the route of its placement while the hero is not close, turns to the hero
// who talks to it, and back to its own facing once the talk is over.
//
// The cast's placements stay the truth for where a character stands and
// faces (scenes and the story move them too); a villager keeps only what its
// wandering and turning need, by placement id, so that a refreshed cast keeps
// the state of the characters that stay.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/map/npc.hpp"

namespace lumo::field {

using map::Vec3;
using map::npc::Placement;

// How fast a character turns, radians per second: sprites face their new way
// at once, models turn visibly.
inline constexpr float SPRITE_TURN_SPEED = 11.77734375F;
inline constexpr float MODEL_TURN_SPEED = 5.99853515625F;
// The hero within this of a character in x and in z stops its wandering;
// within its body's radius and BODY_REACH for a character whose placement
// gives it a body.
inline constexpr float NEAR_REACH = 1.5F;
inline constexpr float BODY_REACH = 1.0F;

struct Villager {
  map::npc::Npc npc;  // the wander state; its place follows the placement
  float home_facing = 0.0F;
  std::optional<float> turn_to;
  bool facing_hero = false;  // turned for the talk under way
  float turn_speed = MODEL_TURN_SPEED;
};

using Villagers = std::map<std::int32_t, Villager>;

// The model folder of a map character by its name; a character without one
// is drawn as a sprite.
std::string cast_model_dir(std::string_view name);

// True when the hero stands within the character's reach in x and in z, or
// inside one of its talk boxes.
bool near_hero(const Placement& p, Vec3 hero);

// `facing` turned towards `target` by at most speed × dt along the shorter
// way; `arrived` when it reaches it. The result stays within (−π, π].
float turn_towards(float facing, float target, float speed, float dt, bool& arrived);

struct VillagerFrame {
  Vec3 hero{0.0F};
  float dt = 0.0F;
  // The facings that characters turned to for the hero, by placement id:
  // a character turns to its entry while it has one, and back home after.
  const std::map<std::int32_t, float>* turned = nullptr;
  // The map's number, which with each placement id seeds the wandering, so
  // that the same map walks the same way in every run.
  std::int32_t map_id = 0;
  // Whether a named character is drawn as a sprite (it turns faster).
  std::function<bool(std::string_view)> sprite{};
};

// One frame of every character: stopped near the hero, wandering, turning;
// the placements take the new positions and facings. Characters that left
// the cast are forgotten.
void step_villagers(std::span<Placement> npcs, Villagers& villagers, const VillagerFrame& frame);

}  // namespace lumo::field
