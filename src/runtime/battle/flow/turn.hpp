// Committing a turn: the orders gathered from this player's plans and the
// received ones, and the replay check's copies of what a turn changes
// beside the rules' state (the battle core, the shares and the defeats).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/battle/flow/shared.hpp"
#include "runtime/battle/rules/rules.hpp"
#include "runtime/battle/rules/turn.hpp"
#include "runtime/battle/state/quests.hpp"
#include "runtime/battle/state/replay.hpp"

namespace lumo::battle {

// The rules of one turn.
class TurnRules {
 public:
  TurnRules() = default;
  TurnRules(const TurnRules&) = delete;
  TurnRules& operator=(const TurnRules&) = delete;
  virtual ~TurnRules() = default;
  virtual void resolve(Rules& r, const RuleHooks& hooks, std::vector<TurnOrder> orders) = 0;
};

// The battle rules as they are (`resolve_turn`).
class StandardRules final : public TurnRules {
 public:
  void resolve(Rules& r, const RuleHooks& hooks, std::vector<TurnOrder> orders) override;
};

// The orders of turn `next`: `plans` (this player's), then in a shared
// battle the plans received for that turn in this battle's terms (one that
// does not translate is told to `diag` and its fighter acts on its own),
// all in the order of `party`; then every fighter of `able` without an
// order, with Auto: it acts on its own.
std::vector<TurnOrder> gather_orders(std::vector<std::pair<Who, Order>> plans, SharedPlay& shared,
                                     std::span<const Who> party, std::span<const Who> able, const BattleCore& core,
                                     std::uint32_t next, const std::function<void(std::string_view)>& diag);

// What the replay check keeps of a turn beside the rules' state.
struct TurnSide {
  BattleCore& core;
  std::vector<std::uint32_t>& shares;
  std::vector<Defeat>& defeats;
};

class TurnCopies {
 public:
  // Before the turn: copies of what it changes, and where its events start.
  void remember(const TurnSide& side);
  // The events the turn has queued since `remember`.
  std::vector<TurnEvent> events_since(const BattleCore& core) const;
  // The turn's outcome taken aside, what was remembered back in place.
  void set_aside(const TurnSide& side);
  // The turn's outcome back in place.
  void put_back(const TurnSide& side);

 private:
  struct Copy {
    BattleCore core;
    std::vector<std::uint32_t> shares;
    std::vector<Defeat> defeats;
  };
  std::optional<Copy> remembered_;
  std::optional<Copy> aside_;
  std::size_t events_before_ = 0;
};

}  // namespace lumo::battle
