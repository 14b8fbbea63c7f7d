// The cursor rule of every list menu: the vertical keys step through the
// whole list with wrap-around; on a list longer than a page the horizontal
// keys turn pages, keeping the row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/input/input.hpp"

namespace lumo::party::listpage {

// Rows a page shows in the town services, the field menu and the card editor.
inline constexpr std::size_t PAGE = 8;
// Rows a page shows in the battle menus.
inline constexpr std::size_t BATTLE_PAGE = 6;

// Moves `cursor` by this frame's presses (Up, else Down, else Right, else
// Left); true when it now holds another index. A page size of 0 counts as 1.
bool navigate(std::size_t& cursor, std::size_t len, std::size_t size, const input::Input& in);
// The index `step` pages away on the same row, or the last item when that
// page is shorter; `len` is at least 1.
std::size_t turn(std::size_t cursor, std::size_t len, std::size_t size, std::int32_t step);

}  // namespace lumo::party::listpage
