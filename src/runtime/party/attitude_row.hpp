// Where each attitude stands in the field menu's attitude choice list.
#pragma once

#include <array>
#include <cstdint>

namespace lumo::party {

// The attitude numbers of the choice list, row 0 first.
inline constexpr std::array<std::uint8_t, 31> ATTITUDE_LIST{
    3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 18, 12, 13, 14, 15, 16, 17, 19, 1, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// The row of attitude `number` in that list; 0 for a number outside 1 to 31.
std::uint8_t attitude_row(std::uint8_t number);

}  // namespace lumo::party
