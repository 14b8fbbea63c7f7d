// Attitudes: the party's attitude slots, saved with the game, and the
// attitudes a row offers by direction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lumo::map::attitudes {

using Slots = std::array<std::int8_t, 7>;

// The 32 attitude numbers in the game's order.
inline constexpr std::array<std::uint8_t, 32> TABLE{0,  3,  2,  4, 5,  6,  7,  8,  9,  10, 11, 18, 12, 13, 14, 15,
                                                    16, 17, 19, 1, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// The first position of attitude `number` in TABLE, or -1 when it has none.
constexpr std::int32_t position(std::int64_t number) {
  for (std::size_t k = 0; k < TABLE.size(); ++k) {
    if (TABLE[k] == number) return static_cast<std::int32_t>(k);
  }
  return -1;
}

// The attitudes a row of seven offers for direction d: direction 3 takes
// entries 3 to 6, any other d its own entry; zeros and numbers above 32 are
// dropped. A direction above 6 or a short row gives nothing. The slots alone
// need no library; this function lives in lumo_runtime_map.
std::vector<std::int32_t> for_direction(std::span<const std::int32_t> row, std::uint32_t direction);

}  // namespace lumo::map::attitudes
