// Theft: a fighter tries to take one of the two items a foe can drop; a
// quest item may take the place of the foe's own.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// The quest items that can be stolen, by quest, species, places and condition.
inline constexpr std::array<QuestLoot, 7> QUEST_THEFTS{{
    {18, 177, 0, 7900, 0, 22185, false},
    {24, 134, 0, 0, 8203, 22186, false},
    {110, 131, 1, 0, 20021, 22222, true},
    {116, 219, 2, 0, 0, 22226, false},
    {140, 241, 3, 0, 0, 22235, false},
    {2, 221, 0, 0, 0, 22175, false},
    {185, 227, 0, 40000, 0, 22174, false},
}};
inline constexpr std::array<float, 8> DROP_CHANCES{1.0F,      0.125F,     0.0625F,     0.03125F,
                                                   0.015625F, 0.0078125F, 0.00390625F, 0.0F};
inline constexpr std::uint32_t THEFT_ACTION = 165;
inline constexpr std::uint32_t HANDY_GLOVES = 18047;

// The chance in percent of a drop of chance index `index` for deftness `c`, with the gear factor `e`.
float theft_chance(std::uint8_t index, std::int32_t c, float e);

// Fighter `thief` tries to steal from foe `foe` (with `foe_hp` hit points now): two draws, always.
void steal(Rules& r, const Who& thief, std::uint64_t foe, std::int32_t foe_hp);

}  // namespace lumo::battle
