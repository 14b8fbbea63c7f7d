// Battles shared between players: who plays which fighter, the orders on
// the wire (party slots become player numbers on the way out and back on
// the way in), the received plans a turn waits for, and the fingerprints of
// the states each turn leaves.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "runtime/battle/rules/rules.hpp"
#include "runtime/battle/state/snapshot.hpp"

namespace lumo::battle {

// A received plan of a shared battle: (turn, player, order or none).
struct RemotePlan {
  std::uint32_t turn = 0;
  std::uint8_t player = 0;
  std::optional<WireOrder> order;
};

// Seconds a shared battle waits for a player's order before its fighter acts on its own.
inline constexpr float PLAN_TIMEOUT = 30.0F;

class SharedPlay {
 public:
  // A battle with a roster is shared.
  bool active() const { return !players_.empty(); }

  // The roster (Who, player number); each companion keeps its player after a departure.
  const std::vector<std::pair<Who, std::uint8_t>>& players() const { return players_; }
  void set_players(std::vector<std::pair<Who, std::uint8_t>> players);
  // Companion `mate` joins the roster as player `player`'s.
  void add(const Who& mate, std::uint8_t player);
  // A player who left: its fighter no longer waits for orders.
  void release(std::uint8_t player);

  // The player of a fighter in the roster.
  std::optional<std::uint8_t> player_of(const Who& who) const;
  // The player a companion belongs to, also after that player left; none for the party's own.
  std::optional<std::uint8_t> owner_of(const Who& who) const;
  // The fighter player `player` plays.
  std::optional<Who> champion_of(std::uint8_t player) const;

  // An order of this player's as the others read it: friends named by player
  // number, an item by its owner's player number and its id; none for Auto
  // and for an order naming a fighter or an item the others cannot name.
  std::optional<WireOrder> to_wire(const Order& order, const BattleCore& core) const;
  // A received order in this battle's terms; none when it names a foe, a
  // player or a pocket item this battle does not have.
  std::optional<Order> from_wire(const WireOrder& order, const BattleCore& core) const;

  // Whether every fighter of `able` that another player plays has its order for turn `next`.
  bool plans_ready(std::span<const Who> able, std::uint32_t next) const;

  // The outbox of this player's orders, by turn.
  void send(std::uint32_t turn, WireOrder order) { plans_out_.emplace_back(turn, std::move(order)); }
  std::vector<std::pair<std::uint32_t, WireOrder>> take_plans_out() { return std::exchange(plans_out_, {}); }
  // The plans received so far.
  void receive(RemotePlan plan) { remote_plans_.push_back(std::move(plan)); }
  std::vector<RemotePlan> take_received() { return std::exchange(remote_plans_, {}); }
  // (turn, hash of the state it left) of each turn played.
  void print(std::uint32_t turn, std::uint64_t hash) { prints_.emplace_back(turn, hash); }
  const std::vector<std::pair<std::uint32_t, std::uint64_t>>& prints() const { return prints_; }

  // Seconds the battle has waited for the others' orders this turn.
  float waited = 0;

 private:
  std::vector<std::pair<Who, std::uint8_t>> players_;
  std::map<std::uint64_t, std::uint8_t> mate_owners_;  // companion index -> its player, kept after a departure
  std::vector<std::pair<std::uint32_t, WireOrder>> plans_out_;
  std::vector<RemotePlan> remote_plans_;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> prints_;
};

}  // namespace lumo::battle
