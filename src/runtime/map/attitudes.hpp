// The party's attitude slots, saved with the game.
#pragma once

#include <array>
#include <cstdint>

namespace lumo::map::attitudes {

using Slots = std::array<std::int8_t, 7>;

}  // namespace lumo::map::attitudes
