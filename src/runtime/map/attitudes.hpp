// Attitudes: the party's attitude slots, saved with the game, and the
// attitudes a row offers by direction.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace lumo::map::attitudes {

using Slots = std::array<std::int8_t, 7>;

// The attitudes a row of seven offers for direction d: direction 3 takes
// entries 3 to 6, any other d its own entry; zeros and numbers above 32 are
// dropped. A direction above 6 or a short row gives nothing. The slots alone
// need no library; this function lives in lumo_runtime_map.
std::vector<std::int32_t> for_direction(std::span<const std::int32_t> row, std::uint32_t direction);

}  // namespace lumo::map::attitudes
