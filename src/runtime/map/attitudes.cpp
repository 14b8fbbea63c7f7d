/*
 * Filters a row of numbers down to those one direction offers, keeping order and duplicates.
 */
#include "runtime/map/attitudes.hpp"

namespace lumo::map::attitudes {

std::vector<std::int32_t> for_direction(std::span<const std::int32_t> row, std::uint32_t direction) {
  std::vector<std::int32_t> out;
  // k reaches 6 at most, so seven entries keep row[k] in range.
  if (direction > 6 || row.size() < 7) return out;
  const std::size_t first = direction, last = direction == 3 ? 6 : direction;
  for (std::size_t k = first; k <= last; ++k) {
    if (row[k] != 0 && row[k] <= 32) out.push_back(row[k]);
  }
  return out;
}

}  // namespace lumo::map::attitudes
