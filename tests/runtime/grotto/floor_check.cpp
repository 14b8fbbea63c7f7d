/*
 * Floods a floor from its start cell through open neighbours in the four directions, then compares
 * what was reached with the stairs and with every open cell. The flags in FloorReach start out
 * optimistic, apart from stairs, and the final scan clears them.
 */
#include "runtime/grotto/floor_check.hpp"

#include "runtime/map/grotto_paths.hpp"

namespace lumo::grotto::test {

FloorReach check_floor(const FloorLayout& f) {
  FloorReach out;
  const int n = static_cast<int>(f.width);
  std::array<bool, 256> seen{};
  // A cell is marked when it is queued, so it enters once at most and 256 places are enough.
  std::array<std::uint8_t, 256> queue{};
  std::size_t head = 0;
  std::size_t tail = 0;
  const auto start = static_cast<std::size_t>(f.start.z * 16 + f.start.x);
  seen[start] = true;
  queue[tail++] = static_cast<std::uint8_t>(start);
  while (head < tail) {
    const int i = queue[head++];
    const int x = i % 16;
    const int z = i / 16;
    const std::array<std::pair<int, int>, 4> next{{{x + 1, z}, {x - 1, z}, {x, z + 1}, {x, z - 1}}};
    for (const auto& [nx, nz] : next) {
      // Without this test x = 16 would become the first cell of the next row.
      if (nx < 0 || nx > 15 || nz < 0 || nz > 15) continue;
      const auto j = static_cast<std::size_t>(nz * 16 + nx);
      if (seen[j] || !open_kind(f.cells[j])) continue;
      seen[j] = true;
      queue[tail++] = static_cast<std::uint8_t>(j);
    }
  }
  out.stairs = seen[static_cast<std::size_t>(f.stairs.z * 16 + f.stairs.x)];
  for (int z = 0; z < 16; ++z) {
    for (int x = 0; x < 16; ++x) {
      const auto i = static_cast<std::size_t>(z * 16 + x);
      const std::uint8_t c = f.cells[i];
      // Masks are checked on closed cells too, so this comes before the skip.
      if (!map::cell_pattern(f.wall_masks[i])) out.masks_have_pieces = false;
      if (!open_kind(c)) continue;
      // The grid is 16 wide whatever the floor's width; a width of 12 allows open cells from 1 to
      // 10.
      if (x < 1 || z < 1 || x > n - 2 || z > n - 2) out.inside = false;
      if (c == static_cast<std::uint8_t>(CellKind::Start)) ++out.start_cells;
      if (!seen[i]) {
        out.all_open = false;
        if (c == static_cast<std::uint8_t>(CellKind::Chest)) out.all_chests = false;
      }
    }
  }
  return out;
}

}  // namespace lumo::grotto::test
