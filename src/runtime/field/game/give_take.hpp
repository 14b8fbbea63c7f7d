// The party's gold and items as the story's actions and the treasures change
// them.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/field/field_state.hpp"

namespace lumo::field {

// The most gold the party can hold.
inline constexpr std::uint32_t GOLD_CAP = 9'999'999;

// Gold after finding or receiving `n`: saturating, then capped.
std::uint32_t add_gold(std::uint32_t gold, std::uint32_t n);

// Removes one copy of `item`: from the pocket of member `source` first (0 the
// hero, k the companion k - 1; none: no menu source), then the bag, then the
// pockets in team order. False when the party holds none.
bool take_one(Saved& saved, std::uint32_t item, std::optional<std::size_t> source = std::nullopt);
// Removes up to `n` copies; it stops at the first missing copy, since every
// later one would be missing too, so that a huge count returns at once.
// Returns how many were removed.
std::uint32_t take(Saved& saved, std::uint32_t item, std::uint32_t n, std::optional<std::size_t> source = std::nullopt);

}  // namespace lumo::field
