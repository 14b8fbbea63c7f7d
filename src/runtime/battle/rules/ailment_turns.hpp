// Ailments at the start of a fighter's turn, the turn of a confused fighter
// and the instant-death effect on foes.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// Message of a lost turn by its reason (2 to 8; a foe's reason 5 says 98), else 476.
std::uint32_t lost_turn_message(std::uint8_t reason, bool foe);

// Whether the fighter acts this turn: one draw always; sleep, paralysis and
// confusion may wear off, a lost turn is spent.
bool can_act(Rules& r, const Who& who);

// The attack and defence of a fighter from its own record (0 when it does not exist).
std::int32_t attack_of(const BattleCore& core, const Who& who);
std::int32_t defence_of(const BattleCore& core, const Who& who);
// An ordinary blow of attack `a` on defence `d`: no draw when it cannot hurt,
// one draw at or below a sixteenth of the attack, two above.
std::int32_t blow_damage(Draws& draws, std::int32_t attack, std::int32_t defence);

// A confused fighter's turn: it may strike a random other fighter of its own side.
void confused_turn(Rules& r, const Who& who, HpMap& hp, FoeHp& foe_hp, GoneFlags& foe_gone);

enum class DeathReach : std::uint8_t { One, Species, All };

// Fells foes outright with the action's chance, lowered by their resistance.
void instant_death(Rules& r, const Who& actor, const ActionRecord& action, DeathReach reach, std::uint64_t foe,
                   FoeHp& foe_hp, GoneFlags& foe_gone);

}  // namespace lumo::battle
