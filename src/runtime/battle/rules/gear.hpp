// What a party fighter's weapon does to the amount actions: its element and
// family multipliers, its reactions on a struck foe, and the weapon that
// heals its wielder.
#pragma once

#include <cstdint>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// Action flags that switch the weapon in.
inline constexpr std::uint32_t WEAPON_MULTIPLIERS = 0x40000;
inline constexpr std::uint32_t WEAPON_REACTIONS = 0x80000;
inline constexpr std::uint32_t WEAPON_HEALING = 0x400000;
// The motion of a foe felled outright.
inline constexpr std::string_view FELLED_MOTION = "death";

// The weapon's element (bits 23-25 of its flags, 0 none).
std::uint32_t weapon_element(const Piece& weapon);

// The amount after the force ward and the weapon's element and family multipliers.
float gear_block(const BattleCore& core, const Who& actor, std::uint32_t action_flags, std::uint32_t element,
                 std::uint32_t action, std::uint64_t foe, float amount);
// The weapon's reactions on a struck foe that still stands (one draw); `sure` makes every chance 100.
void gear_reaction(Rules& r, const Who& actor, std::uint32_t action_flags, std::uint64_t foe, bool sure, FoeHp& foe_hp,
                   GoneFlags& foe_gone);
// The weapon that heals its wielder by a quarter of the total dealt.
void gear_counter(Rules& r, const Who& actor, std::uint32_t action_flags, std::int64_t total, HpMap& hp);

}  // namespace lumo::battle
