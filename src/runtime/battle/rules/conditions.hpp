// Fighter conditions that outlast one action: ailments, wards, buff levels
// and tension, read and counted down. Reading never creates a map entry.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

using ChanceTable = std::array<float, 4>;
// Chance that a condition ends at chance stage s (0 to 3).
inline constexpr ChanceTable WEAR_OFF_CHANCE{1.0F, 0.875F, 0.75F, 0.625F};
inline constexpr ChanceTable SLEEP_WAKE_CHANCE{1.0F, 0.875F, 0.625F, 0.375F};
// Messages said when a buff of kind 0 (attack), 1 (defence) or 2 (agility) wears off.
inline constexpr std::array<std::uint32_t, 3> BUFF_END_MESSAGES{75, 62, 80};
// Tension points of levels 1 to 4, and their messages.
inline constexpr std::array<std::int32_t, 4> TENSION_POINTS{5, 20, 50, 100};
inline constexpr std::array<std::uint32_t, 4> TENSION_MESSAGES{49, 50, 51, 52};
inline constexpr std::uint8_t TOP_TENSION = 4;

namespace buff {
inline constexpr std::size_t ATTACK = 0;
inline constexpr std::size_t DEFENCE = 1;
inline constexpr std::size_t AGILITY = 2;
}  // namespace buff

// One step of the two-stage countdown with the drawn fraction `r`: a sure
// count runs down first (its last step moves to stage 4), then each step lowers
// the stage and ends the condition when r is below the stage's chance. Count
// and stage 0 hold for ever. True when the condition ended.
bool count_down(std::uint8_t& count, std::uint8_t& stage, float r, const ChanceTable& chances);

// The chance phase alone: lowers a stage above 0 and tells whether the condition ends.
bool stage_ends(std::uint8_t& stage, float r, const ChanceTable& chances);

// Copies of a fighter's records, the defaults when it has none.
Ailments ailments(const BattleCore& core, const Who& who);
Wards wards_of(const BattleCore& core, const Who& who);
// The level of buff kind 0-2, 0 without an entry (or for another kind).
std::int8_t buff_level(const BattleCore& core, const Who& who, std::size_t kind);
// The fighter's tension level, 0 without one.
std::uint8_t tension_of(const BattleCore& core, const Who& who);

// The factor of a buff level: attack 1 + 0.25 × level; defence and agility
// 1 + 0.5 × level from 0 up, 0.5 at −1 and 0.25 below.
float buff_factor(std::size_t kind, std::int8_t level);
// The stat times its factor, rounded half up (saturating; not a number gives 0).
std::int32_t buffed(std::int32_t stat, std::size_t kind, std::int8_t level);

// Stores a tension level (below 1 stored as 1), shows its points and says its message.
void set_tension(Rules& r, const Who& who, std::uint8_t level);

// The resistance percentage `percent` to `element` (1-21) changed by the
// fighter's element wards, never below 0.
std::int32_t warded_resist(const Wards& wards, std::uint32_t element, std::int32_t percent);

// The end-of-turn buff countdown of one fighter: one draw per kind, always.
void count_down_buffs(Rules& r, const Who& who);
// The end-of-turn wear-off of one fighter's wards, their end messages after.
void wear_off_wards(Rules& r, const Who& who);

}  // namespace lumo::battle
