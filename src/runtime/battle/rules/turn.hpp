// One whole battle turn: the order of action by drawn speeds, the foes' plans
// and the party's charm, each fighter's action, flight, readiness, the
// end-of-turn upkeep, and defeat or victory. Everything is decided at once
// and left in the state and its event queue.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/battle/rules/hooks.hpp"
#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"
#include "runtime/battle/state/fighter.hpp"

namespace lumo::battle {

// One party fighter's entry of the turn input: no order means "by tactics".
using TurnOrder = std::pair<Who, std::optional<Order>>;

// What the flow reads once from its settings for the rules.
struct RuleHooks {
  bool everyone_ready = false;  // every standing hero and companion starts the turn ready
  bool no_escape = false;       // the battle cannot be fled
  std::uint8_t lang = 3;        // the language of the victory line
  // The foes' free turn after they surprise the party: the party side (hero,
  // companions, ally) takes no turn at all, ordered or not; speeds are still drawn.
  bool foes_only = false;
};

// The hooks as the environment sets them: LUMO_READY (any value).
RuleHooks read_rule_hooks(std::uint8_t lang);
// LUMO_ACTION ("id" or "id:fighter"), to apply once when the battle starts (`apply_action_hook`).
std::optional<ActionHook> read_action_hook();

inline constexpr std::array<std::pair<std::uint16_t, std::uint8_t>, 11> STANCE_ACTIONS{{
    {3, 1},
    {134, 1},
    {135, 2},
    {237, 3},
    {96, 4},
    {138, 5},
    {146, 6},
    {929, 6},
    {185, 7},
    {182, 8},
    {329, 9},
}};
inline constexpr std::array<std::int32_t, 4> FLEE_CHANCES{25, 50, 75, 100};

// The stance kind of an action, if it has one.
std::optional<std::uint8_t> stance_of_action(std::uint32_t action);
// The factor of the readiness chance for a vocation.
float ready_vocation_factor(std::uint32_t vocation);
// Raises a fighter's tension one level (from 3 to 4 on half the draws).
void psyche_up(Rules& r, const Who& who);

// One fighter's place in the turn order: its order state (no pair in the
// turn's input; a pair without an order, acting by its tactics; or an order)
// and its drawn speed.
struct TurnEntry {
  Who who;
  bool paired = false;
  std::optional<Order> order;
  float speed = 0;
};

// What a foe plans at the start of a turn: its action and the fighter it aims at.
struct FoePlan {
  std::uint16_t action = 0;
  std::optional<Who> target;
};

// Resolves one turn of the battle from the party's orders.
void resolve_turn(Rules& r, const RuleHooks& hooks, std::vector<TurnOrder> orders);

}  // namespace lumo::battle
