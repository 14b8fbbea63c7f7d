/*
 * Moves and turns the characters of a map, one frame per call of step_villagers. What a character
 * needs between frames is kept by placement id and made when the id is first seen. Each frame
 * loads the placement's position and facing into the walker, lets it walk and turn, and writes
 * finite results back, so a placement moved from elsewhere is taken up on the next call.
 */
#include "runtime/field/walk/villagers.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace lumo::field {
namespace {

constexpr float PI = std::numbers::pi_v<float>;

// An angle brought into (−π, π].
float wrapped(float a) {
  // remainder gives a value in [-π, π], so 3π/2 becomes -π/2 and just the lower end still has to
  // be moved.
  a = std::remainder(a, 2.0F * PI);
  return a <= -PI ? a + 2.0F * PI : a;
}

// SplitMix64's finaliser: well-spread seeds from small numbers.
std::uint64_t mixed(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

std::uint64_t seed_of(std::int32_t map_id, std::int32_t id) {
  // The cast to unsigned keeps a negative id from spreading its sign over the upper half, which
  // holds the map number. Map 2 with id 3 is packed as 0x0000000200000003 before mixing.
  return mixed((std::uint64_t{static_cast<std::uint32_t>(map_id)} << 32) | static_cast<std::uint32_t>(id));
}

}  // namespace

std::string cast_model_dir(std::string_view name) { return fmt::format("data/chara_sub/{}.chr", name); }

bool near_hero(const Placement& p, Vec3 hero) {
  const float reach = p.walk.point ? map::npc::body(p).radius + BODY_REACH : NEAR_REACH;
  if (std::abs(hero.x - p.position.x) <= reach && std::abs(hero.z - p.position.z) <= reach) return true;
  for (const auto& box : p.boxes)
    if (box.contains(hero.x, hero.z)) return true;
  return false;
}

// From 3.0 to -3.0 the raw gap of -6.0 wraps to about 0.283, so the turn goes up through π. At
// speed 6 and dt 0.016 it moves 0.096, to 3.096, and has not arrived.
float turn_towards(float facing, float target, float speed, float dt, bool& arrived) {
  arrived = true;
  if (!std::isfinite(facing)) facing = 0.0F;
  // A target that is no number counts as reached, so the caller drops it instead of trying again
  // each frame.
  if (!std::isfinite(target)) return wrapped(facing);
  const float gap = wrapped(target - facing);
  const float reach = std::isfinite(speed * dt) ? std::max(speed * dt, 0.0F) : 0.0F;
  if (std::abs(gap) <= reach) return wrapped(target);
  arrived = false;
  return wrapped(facing + std::copysign(reach, gap));
}

void step_villagers(std::span<Placement> npcs, Villagers& villagers, const VillagerFrame& frame) {
  for (Placement& p : npcs) {
    auto found = villagers.find(p.id);
    if (found == villagers.end()) {
      Villager fresh{map::npc::Npc(p, seed_of(frame.map_id, p.id)), p.facing, std::nullopt, false, MODEL_TURN_SPEED};
      if (p.name && frame.sprite && frame.sprite(*p.name)) fresh.turn_speed = SPRITE_TURN_SPEED;
      found = villagers.emplace(p.id, std::move(fresh)).first;
    }
    Villager& v = found->second;

    // The talk: towards the hero while the character has a facing for him,
    // then back to its own.
    const float* to_hero = nullptr;
    if (frame.turned != nullptr)
      if (const auto t = frame.turned->find(p.id); t != frame.turned->end()) to_hero = &t->second;
    if (to_hero != nullptr) {
      // The goal is set on the first frame of a talk alone; once reached, it is not set again
      // while the entry stays.
      if (!v.facing_hero) v.turn_to = *to_hero;
      v.facing_hero = true;
    } else if (v.facing_hero) {
      v.facing_hero = false;
      v.turn_to = v.home_facing;
    }

    map::npc::Npc& npc = v.npc;
    npc.place.position = p.position;
    npc.facing = p.facing;
    // This has to be set before walk, which runs on the same frame.
    npc.frozen = v.facing_hero || near_hero(p, frame.hero);
    npc.walk(frame.dt);
    if (v.turn_to) {
      bool arrived = false;
      // The turn starts from the facing that walk leaves, so it comes after it.
      npc.facing = turn_towards(npc.facing, *v.turn_to, v.turn_speed, frame.dt, arrived);
      if (arrived) v.turn_to.reset();
    }
    if (std::isfinite(npc.place.position.x) && std::isfinite(npc.place.position.y) &&
        std::isfinite(npc.place.position.z))
      p.position = npc.place.position;
    if (std::isfinite(npc.facing)) p.facing = npc.facing;
  }
  // A map holds a few dozen characters: a search per villager costs less than a set built each frame.
  std::erase_if(villagers, [npcs](const auto& entry) {
    // A character that comes back after being forgotten starts over with the same seed, and its
    // facing at that moment becomes its home facing.
    return std::none_of(npcs.begin(), npcs.end(), [&entry](const Placement& p) { return p.id == entry.first; });
  });
}

}  // namespace lumo::field
