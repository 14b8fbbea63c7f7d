// Floor hazards and walking regain: poison and harmful floors take HP at fixed
// step intervals (never below 1), worn regain items give HP or MP back while
// walking, and the screen flashes in the harm's colour. Also the draw of the
// whistle's answer at sea.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "runtime/map/treasure.hpp"

namespace lumo::field::hazards {

// What a member's worn items do while walking.
struct WalkEffects {
  std::int32_t hp_items = 0;
  std::int32_t mp_items = 0;
  bool floor_guard = false;
  friend bool operator==(const WalkEffects&, const WalkEffects&) = default;
};

struct Row {
  std::int32_t damage;
  std::uint32_t interval;
  std::uint32_t kind;                  // 0 poison on any ground, else the ground kind
  std::array<std::uint8_t, 3> colour;  // of 31
};

inline constexpr std::array<Row, 5> TABLE{{{1, 80, 0, {31, 0, 20}},
                                           {1, 20, 1, {31, 0, 20}},
                                           {5, 20, 2, {28, 28, 0}},
                                           {5, 20, 3, {28, 28, 0}},
                                           {3, 20, 4, {25, 0, 0}}}};
inline constexpr float STEP = 1.0F / 30.0F;
inline constexpr std::uint8_t REGAIN_PERIOD = 40;
inline constexpr float FLASH = 0.3F;
// Members past the fourth get no walking regain.
inline constexpr std::size_t REGAIN_MEMBERS = 4;
// At most this many steps are taken in one call; a longer stall is dropped.
inline constexpr std::uint32_t MAX_STEPS = 300;

struct Flash {
  std::array<float, 3> colour{};
  float remaining = 0.0F;
  friend bool operator==(const Flash&, const Flash&) = default;
};

struct Steps {
  std::vector<std::pair<std::vector<std::uint32_t>, WalkEffects>> worn_effects;
  std::optional<std::int32_t> safe_map;
  std::int32_t walk_regen_map = 0;
  std::optional<bool> walk_regen_on;
  std::array<std::array<std::uint8_t, 2>, REGAIN_MEMBERS> regen_counters{};
  std::optional<Flash> flash;
  std::array<std::uint32_t, TABLE.size()> hazard_counters{};
  float step_clock = 0.0F;
};

// A party member as the hazards see it (the hero first): the battle figures,
// whether HP is a recorded 0 (down), poison, and the worn effects. `changed`
// is set when HP or MP were written.
struct Member {
  std::int32_t hp = 0;
  std::int32_t max_hp = 0;
  std::int32_t mp = 0;
  std::int32_t max_mp = 0;
  bool down = false;
  bool poisoned = false;
  WalkEffects effects;
  bool changed = false;
};

// Where the party walks this frame.
struct Ground {
  std::int32_t map = 0;
  std::uint32_t kind = 0;  // the ground record's hazard kind, 0 when none
  bool regain = false;     // the map allows walking regain
};

// The cached effects of member `index` for its worn list, computed by
// `compute` only when the list changed. The cache is cut to `members` first.
template <typename Compute>
WalkEffects effects_for(Steps& steps, std::size_t members, std::size_t index, const std::vector<std::uint32_t>& worn,
                        Compute&& compute) {
  if (steps.worn_effects.size() > members) steps.worn_effects.resize(members);
  if (index >= steps.worn_effects.size()) steps.worn_effects.resize(index + 1);
  auto& [cached, effects] = steps.worn_effects[index];
  if (cached != worn) {
    cached = worn;
    effects = compute(worn);
  }
  return effects;
}

// One frame: returns how many harm sounds to queue (archive 100, index 120).
std::uint32_t update(Steps& steps, std::span<Member> party, const Ground& ground, float dt, bool walking);

// The whistle's answer at sea: the index of the leader that answers, by
// weight (a negative weight counts as 0), from one step of the field's
// generator, which is taken also when the list is empty.
std::optional<std::size_t> whistle_pick(std::span<const std::int64_t> weights, map::treasure::Rng& rng);

}  // namespace lumo::field::hazards
