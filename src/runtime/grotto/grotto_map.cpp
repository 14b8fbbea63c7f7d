#include "runtime/grotto/grotto_map.hpp"

#include "core/checked.hpp"
#include "runtime/grotto/gen_state.hpp"

namespace lumo::grotto {

std::int32_t chest_rank(std::size_t i, int r) {
  const std::int32_t low = CHEST_RANK_LOW[i];
  const std::int32_t high = CHEST_RANK_HIGH[i];
  // In double: r − 1 is −1 for r = 0, which truncates back to the low end.
  const double step = static_cast<double>(high - low + 1) * (static_cast<double>(r) - 1.0) / 32767.0;
  return low + core::saturating_cast<std::int32_t>(step);
}

std::vector<std::int32_t> chest_ranks(std::uint16_t seed, std::uint8_t floor, std::uint8_t rank, std::size_t chests) {
  std::vector<std::int32_t> out(chests, 0);
  const int i = (floor - 1) / 4 + rank - 1;
  if (i < 0 || i > 11) return out;
  GenState gen{static_cast<std::uint32_t>(seed) + floor, 0};
  for (auto& r : out) r = chest_rank(static_cast<std::size_t>(i), gen.draw());
  return out;
}

}  // namespace lumo::grotto
