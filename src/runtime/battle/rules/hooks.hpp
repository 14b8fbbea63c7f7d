// The battle's test hooks, read once from the environment by the flow:
// LUMO_READY makes every standing fighter ready, LUMO_ACTION teaches one
// fighter one more action.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// "id" or "id:fighter": fighter 0 the hero, k companion k.
struct ActionHook {
  std::uint32_t action = 0;
  std::uint64_t fighter = 0;
  friend bool operator==(const ActionHook&, const ActionHook&) = default;
};

// Decimal parts with an optional plus sign and blanks around each; none when it does not parse.
std::optional<ActionHook> parse_action_hook(std::string_view text);

// Appends the action to the fighter's abilities and raises its magic points
// to at least 1000, full. A fighter the party does not have is refused: the
// result is the line to show ("combat : …") and nothing changes.
std::optional<std::string> apply_action_hook(BattleCore& core, const ActionHook& hook);

}  // namespace lumo::battle
