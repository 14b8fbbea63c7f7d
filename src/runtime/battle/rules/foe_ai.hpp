// A foe's choice of action for a turn: a slot drawn by its behaviour pattern,
// the fallback through the other slots when the action cannot be used now,
// and the fighters an action may aim at.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// The hit points of both sides during a turn.
struct Sides {
  const HpMap& hp;
  const FoeHp& foe_hp;
  const GoneFlags& foe_gone;
};

inline constexpr std::uint16_t PLAIN_ATTACK = 1;
inline constexpr std::uint16_t PSYCHE_UP = 161;
inline constexpr std::uint16_t FLEE = 225;
inline constexpr std::int32_t UNLIMITED_MP = 255;

// Weights out of 256 of slots 0 to 5 by behaviour pattern (3 takes its slots in turn).
std::array<std::uint16_t, 6> slot_weights(std::uint8_t pattern);
// The slot a weighted draw `a` (0 to 255) selects.
std::size_t weighted_slot(std::uint8_t pattern, std::uint32_t a);

// The action foe `foe` uses this turn (action 1 when none of its slots is usable).
std::uint16_t foe_action(Rules& r, std::uint64_t foe, const Sides& sides);
// Whether the foe can use the action now.
bool usable(const BattleCore& core, std::uint64_t foe, std::uint16_t action, const Sides& sides);
// The action's target mode for the foe's target style (0: none).
std::uint16_t foe_target_mode(const BattleCore& core, std::uint64_t foe, std::uint16_t action);
// The party fighters the foe may aim at under the mode, in formation order.
std::vector<Who> foe_target_list(const BattleCore& core, std::uint64_t foe, std::uint16_t mode, const HpMap& hp);
// The average attack + defence of the living party and of the foes not out (0 for an empty side).
std::pair<std::int64_t, std::int64_t> side_strengths(const BattleCore& core, const Sides& sides);
// The foe's magic points: its entry in the state, else its starting value.
std::int32_t foe_mp(const BattleCore& core, std::uint64_t foe);

}  // namespace lumo::battle
