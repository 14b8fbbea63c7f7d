// A party fighter's abilities against foes: the strike list of an action,
// each strike's amount (the action's own range or the fighter's weapon
// strike), family bonus, critical, tension, element, guard and marks, then
// the side effects, drains and the weapon's reactions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/battle/host.hpp"
#include "runtime/battle/rules.hpp"

namespace lumo::battle {

inline constexpr std::array<float, 5> ABILITY_TENSION_FACTORS{1.0F, 1.5F, 2.5F, 4.0F, 6.0F};
inline constexpr std::array<float, 4> MARK_FACTORS{1.0F, 0.5F, 0.1F, 0.0F};
inline constexpr std::array<float, 5> DIMINISHING_FACTORS{1.0F, 0.8F, 0.6F, 0.4F, 0.2F};
// The action flag of a weapon that strikes twice.
inline constexpr std::uint32_t TWICE_WITH_TWO_STRIKE_WEAPON = 0x100000;

// The foes struck, in order: the aim's foes repeated or picked by the action's pattern.
std::vector<std::uint64_t> strike_list(Rules& r, const Who& actor, const ActionRecord& action,
                                       const std::optional<Target>& aim, const GoneFlags& foe_gone);

// The action's strikes on the foes.
void ability(Rules& r, const Who& actor, const ActionRecord& action, const std::optional<Target>& aim,
             std::int32_t might, HpMap& hp, FoeHp& foe_hp, GoneFlags& foe_gone);

}  // namespace lumo::battle
