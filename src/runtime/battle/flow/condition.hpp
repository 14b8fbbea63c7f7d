// The condition word of a fighter: its ailments, wards, buffs, guard, stance
// and tension packed into 16 bytes, as a defeat record keeps them for the
// quest scripts.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/battle/rules/rules.hpp"
#include "runtime/battle/state/quests.hpp"

namespace lumo::battle {

struct Condition {
  std::uint32_t a = 0;
  std::uint16_t b = 0;
  std::uint32_t levels = 0;
  std::uint16_t extra = 0;
  std::uint8_t stance = 0;
  std::uint8_t tension = 0;
  friend bool operator==(const Condition&, const Condition&) = default;

  // Little-endian: a at 0, b at 4, levels at 8, extra at 12, stance at 14, tension at 15.
  std::array<std::uint8_t, 16> packed() const;
  // The same bytes as four little-endian words.
  StatusSummary summary() const;
};

// Reads the fighter's entries without creating any.
Condition condition_of(const BattleCore& core, const Who& who);

}  // namespace lumo::battle
