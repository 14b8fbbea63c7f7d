#include "runtime/grotto/grotto_run.hpp"

#include "core/checked.hpp"
#include "runtime/map/treasure.hpp"

namespace lumo::grotto {

std::pair<std::uint32_t, std::uint32_t> draw_chest_item(std::span<const std::uint32_t> table, std::int32_t rank,
                                                        GenState& gen) {
  constexpr std::pair<std::uint32_t, std::uint32_t> kEmpty{static_cast<std::uint32_t>(ChestKind::Empty), 0};
  if (rank < 0) return kEmpty;
  const auto rows = map::treasure::grotto_chest_rows(table, static_cast<std::uint32_t>(rank), 32);
  if (rows.empty()) return kEmpty;
  const int r = gen.draw();
  // In double: r = 0 gives −1 ÷ 32767, which truncates to 0 and keeps the chest full.
  int p = core::saturating_cast<int>((static_cast<double>(r) - 1.0) / 32767.0 * 100.0);
  for (const std::uint32_t row : rows) {
    p -= static_cast<int>(row & 0x7FU);
    if (p >= 0) continue;
    const std::uint32_t item = (row >> 7) & 0xFFFFU;
    const std::uint32_t row_kind = (row >> 23) & 0x7U;
    const auto kind = row_kind == 1 ? ChestKind::Item : row_kind == 3 ? ChestKind::Mimic : ChestKind::ItemOther;
    return {static_cast<std::uint32_t>(kind), item};
  }
  return kEmpty;
}

}  // namespace lumo::grotto
