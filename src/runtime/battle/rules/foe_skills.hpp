// A foe's action from its record on one or every party fighter: damage from
// the record's amount, resistances and guards, reversal and reflection back
// onto the foe, drained magic and an added ailment.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// The resistance an added ailment of kind 0-4 reads when its record names none.
inline constexpr std::array<std::uint32_t, 5> AILMENT_RESIST_INDEX{10, 17, 13, 16, 16};

// Actions with a slot of the special attack (the foe plays them as skills).
bool has_special_slot(std::uint32_t action);

// (target, damage ≥ 0) for each target in order: the amount's draw, resistance, guard levels and stance.
std::vector<std::pair<Who, std::int32_t>> skill_damage(Rules& r, const std::vector<Who>& targets,
                                                       const ActionRecord& action);

// Foe `foe` uses action `action`; nothing without a record.
void foe_skill(Rules& r, std::uint64_t foe, std::uint16_t action, HpMap& hp, FoeHp& foe_hp, GoneFlags& foe_gone);

}  // namespace lumo::battle
