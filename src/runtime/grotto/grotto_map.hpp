// What the map of a generated grotto floor takes from its layout beyond the
// pieces. For now the chest ranks; the camera of a look is the maps library's
// `map::camera_of_kind` of the base map's camera kind.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lumo::grotto {

// Chest rank range by (floor − 1) div 4 + monster rank − 1, valid for 0..11.
inline constexpr std::array<std::int32_t, 12> CHEST_RANK_LOW{1, 1, 1, 1, 2, 2, 3, 3, 4, 5, 1, 4};
inline constexpr std::array<std::int32_t, 12> CHEST_RANK_HIGH{2, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 10};

// The rank of each of `chests` chests of a floor, one draw each from a
// generator at seed + floor; all 0 (and no draw) outside the table.
std::vector<std::int32_t> chest_ranks(std::uint16_t seed, std::uint8_t floor, std::uint8_t rank, std::size_t chests);

// The rank one draw r gives in row i: r of 0 and 1 both give the low end.
std::int32_t chest_rank(std::size_t i, int r);

}  // namespace lumo::grotto
