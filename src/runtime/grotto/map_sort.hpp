// The three orders of the treasure-map list that the menu's sort command
// cycles through.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "runtime/grotto/grotto_tables.hpp"
#include "runtime/grotto/treasure_map.hpp"

namespace lumo::grotto {

inline constexpr std::uint8_t SORT_ORDERS = 3;

// The level a map's title shows: a legendary map's own level (at least 1),
// else its grotto's level; 0 without tables.
std::uint32_t title_level(const TreasureMap& map, const Tables* tables);

// One key per map, in list order: order 0 by state, level, kind; 1 by level,
// kind; 2 (and any other) legendary maps first, then by state and level.
std::vector<std::uint32_t> map_sort_keys(std::span<const TreasureMap> maps, std::uint8_t order, const Tables* tables);

// Sorts stably by ascending key; entry i of the result is the old index of the
// map now at position i.
std::vector<std::size_t> sort_by_keys(std::vector<TreasureMap>& maps, std::span<const std::uint32_t> keys);

// Sorts the list by `order`, moving `run_index` (the map a grotto run explores)
// with its map.
void sort_maps_by(MapList& list, std::uint8_t order, const Tables* tables, std::optional<std::size_t>& run_index);

}  // namespace lumo::grotto
