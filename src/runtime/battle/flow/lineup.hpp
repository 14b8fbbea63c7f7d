// Building a battle and lining it up: the foes' places and starting hit
// points, the fighters made from the monster records, the party's lists in
// the order every player's battle walks them, and the party's row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/battle/flow/battle_data.hpp"
#include "runtime/battle/flow/bodies.hpp"
#include "runtime/battle/flow/shared.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// The attendant guest of sheet `place` as a battle's ally, with the folder of
// its battle model ("chara_sub/s210f.chr" for model 210); none when the sheet
// or its model number is missing.
struct GuestSheet {
  AllyRecord record;
  std::string model;
};
std::optional<GuestSheet> guest_of_sheet(const Assets& assets, std::int64_t place);

// The monster records of the species a battle meets, by species.
using SpeciesBook = std::map<std::uint32_t, MonsterInfo>;

// The nouns of the common and the rare item of `info` join `nouns`, each item read once.
void add_drop_nouns(const BattleData& data, const MonsterInfo& info, ItemNouns& nouns);

// Formation slot of foe `k` of `m` and its place on the stage floor.
std::uint32_t formation_slot(std::size_t m, std::size_t k);
Place slot_place(std::uint32_t slot);
// The opening page's text number for `groups` name groups: 6, 7 or 9.
std::uint32_t opening_text(std::size_t groups);
// A foe's starting hit points from its monster's and one fraction of the generator.
std::int32_t rolled_hp(std::int32_t monster_hp, float r);
// The party's edge and the foes' edge of a meeting, in percent.
std::pair<std::int32_t, std::int32_t> surprise_edges(std::int32_t best_deftness, std::uint8_t meeting);

// The fighter of a species' monster record; none for a species not in `species`.
std::optional<Fighter> monster_fighter(const SpeciesBook& species, std::uint32_t number);
// A foe of `species` fighting as `fighter` from `home`, with its record's experience and gold.
Foe foe_of(const SpeciesBook& species, std::uint32_t number, Fighter fighter, const Place& home);
// A grotto boss's own figures on `foe` (see `Battle::set_foe_stats`).
void set_stats(Foe& foe, const std::array<std::uint32_t, 7>& stats);

// The party side in battle order: in a shared battle its fighters by player
// number (those without one last), the guest always at the end.
std::vector<Who> party_order(std::span<const Who> party, const SharedPlay& shared);
// The fighters of `list` that can act: standing, neither asleep, paralysed nor lost.
std::vector<Who> able_fighters(const BattleCore& core, std::span<const Who> list);
// The fighters of `able` the player commands: the hero, and outside shared
// battles the companions that follow orders by `tactics` (by party slot).
std::vector<Who> commanded(std::span<const Who> able, bool shared, std::span<const std::uint8_t> tactics);
// The foes still standing on the stage, by index.
std::vector<std::uint64_t> standing_foes(const Core& state, std::span<const Body> foe_bodies);
// The party's row before the foes; the guest stands in it only when it fights.
void line_up(std::span<const Who> party, bool guest_fights, std::map<Who, Body>& bodies);

// Simple poison of the party by party slot (0 the hero): carried in, and read at the end.
void set_poison(Core& state, const std::vector<bool>& flags);
std::vector<bool> poison_of(const Core& state);

}  // namespace lumo::battle
