// Encounter tables: the zones of a map with their monsters and weights
// (data/prm/encfld.bin), the battle tables they name (data/prm/encbtl.bin),
// the field monster rows (data/prm/fld_mondata.bin) and the monster scales
// (data/prm/mon_data.gp2/mon_data_<LG>.nat).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/assets.hpp"

namespace lumo::map::encounter {

inline constexpr std::size_t MAX_ZONES = 6;
inline constexpr std::size_t MAX_SLOTS = 6;
inline constexpr std::size_t MAX_ROWS = 6;

struct Slot {
  std::uint32_t id = 0;     // 12 bits
  std::uint32_t klass = 0;  // 3 bits
  float weight = 1.0F;      // never 0
  friend bool operator==(const Slot&, const Slot&) = default;
};

struct Zone {
  std::vector<Slot> slots;
  std::uint32_t value = 0;   // names the zone's battle table
  std::uint32_t second = 0;  // set by an entry 102
  friend bool operator==(const Zone&, const Zone&) = default;
};

struct BattleTable {
  std::uint32_t key = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;
  std::vector<std::uint32_t> members;
  friend bool operator==(const BattleTable&, const BattleTable&) = default;
};

using Battles = std::unordered_map<std::uint32_t, BattleTable>;

struct FieldMonster {
  std::uint8_t value_1 = 0;
  float value_4 = 0.0F;
  std::int32_t value_5_6 = 0;            // values 5 and 6 added
  std::array<std::uint8_t, 5> fields{};  // 3-bit fields of value 3, lowest first
  friend bool operator==(const FieldMonster&, const FieldMonster&) = default;
};

// The random state of the group draw.
struct Draws {
  std::array<std::uint32_t, 3> seeds{};
  std::uint32_t count = 0;
  std::uint32_t index = 0;
  bool fresh = true;
};

// Seeds the draw generator from the field's 64-bit xorshift state, which
// advances three steps.
Draws seed_draws(std::uint64_t& rng);

struct State {
  std::vector<Zone> zones;
  Battles battles;
  std::unordered_map<std::int32_t, FieldMonster> monsters;
  std::unordered_map<std::uint32_t, float> scales;
  Draws draws;
};

struct Leader {
  Slot slot;
  std::uint32_t zone_value = 0;
};

// The zones of map `map_id`; empty when the table is missing or unreadable.
std::vector<Zone> zones(const Assets& assets, std::uint32_t map_id);
std::vector<Zone> zones_of(std::span<const std::uint8_t> table, std::uint32_t map_id);
// The battle tables that the zones name.
Battles battles(const Assets& assets, const std::vector<Zone>& zones);
Battles battles_of(std::span<const std::uint8_t> table, const std::vector<Zone>& zones);
// Every slot of every zone with its zone's value, in table order.
std::vector<Leader> zone_leaders(const Assets& assets, std::uint32_t map_id);
// The monster scales of a monster data file (empty when shorter than 4 bytes).
std::unordered_map<std::uint32_t, float> scales_of(std::span<const std::uint8_t> file);
// The field monster rows of data/prm/fld_mondata.bin.
std::unordered_map<std::int32_t, FieldMonster> monsters_of(std::span<const std::uint8_t> table);
// Everything the roaming monsters need, or nothing when no zone has a slot.
std::optional<State> field_monsters(const Assets& assets, std::uint32_t map_id, std::uint64_t& rng);

}  // namespace lumo::map::encounter
