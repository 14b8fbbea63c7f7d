// What a treasure map's few numbers expand into through the grotto tables: the
// grotto's name, spot, boss, floors, rank and level.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "runtime/grotto/grotto_tables.hpp"
#include "runtime/grotto/treasure_map.hpp"

namespace lumo::grotto {

struct GrottoInfo {
  std::string name;
  std::optional<DigSpot> spot;
  std::array<std::uint8_t, 12> extras{};
  TreasureSlots boss_loot{};
  std::uint32_t gen_state = 0;
  std::uint16_t seed = 0;
  std::pair<std::uint8_t, std::uint8_t> style{0, 1};
  std::uint16_t boss = 0;
  std::uint8_t quality = 0;
  std::uint8_t look = 0;
  std::uint8_t floors = 0;
  std::uint8_t rank = 0;
  std::uint8_t boss_index = 0;  // 1-based into the tables' bosses; 0 none
  std::uint8_t rank_word = 0;
  std::uint8_t boss_word = 0;
  std::uint8_t place_word = 0;
  std::uint8_t level = 0;
  std::uint8_t location = 0;
};

// A value of `row`'s min..max from one draw, as the game takes it: the span is
// a signed 16-bit number and C's truncating remainder.
int pick(const RangeRow& row, GenState& gen);

// The grotto of a map of any kind but 2, drawn from the map's seed.
GrottoInfo grotto_info(const Tables& tables, const TreasureMap& map);

// The grotto of a legendary-boss map; nothing when no legend has its number.
std::optional<GrottoInfo> legend_info(const Tables& tables, const TreasureMap& map, const ParamSet& params);

// Empties all 30 slots of a block of treasure rows.
void clear_treasure_rows(std::array<TreasureSlots, 10>& rows);

}  // namespace lumo::grotto
