// The foes' rallies: raising the tension of foes, bringing a fallen foe back,
// and restoring the whole group.
#pragma once

#include <cstdint>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// The effect that raises tension level by level up to the action's level.
inline constexpr std::uint32_t STEPPED_TENSION_EFFECT = 337;

// Whether the foe's tension can rise now: living, not lost nor asleep nor paralysed, below 4.
bool tension_can_rise(const BattleCore& core, std::uint64_t foe, bool living);
// The foe stands again with `hp` hit points: its tension and ailments go.
void revive_foe(Rules& r, std::uint64_t foe, std::int32_t hp, FoeHp& foe_hp, GoneFlags& foe_gone);

// Kind 15; false (nothing queued) when there is no record or no target.
bool rally_tension(Rules& r, std::uint64_t foe, std::uint16_t action, const FoeHp& foe_hp, const GoneFlags& foe_gone);
// Kind 18: one fallen foe drawn and brought back.
void rally_revive(Rules& r, std::uint64_t foe, std::uint16_t action, FoeHp& foe_hp, GoneFlags& foe_gone);
// Kind 33: the living foes healed whole, fallen ones brought back while places remain.
void rally_restore(Rules& r, std::uint64_t foe, std::uint16_t action, FoeHp& foe_hp, GoneFlags& foe_gone);

}  // namespace lumo::battle
