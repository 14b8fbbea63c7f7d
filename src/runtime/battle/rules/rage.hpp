// Rage announcements: a foe riled into rage during an action is announced
// before the next fighter's turn.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// One byte per foe index, non-zero when the foe has left the fight.
using GoneFlags = std::vector<std::uint8_t>;

// Whether foe `foe` has left: beyond the flags or flagged.
bool gone(const GoneFlags& flags, std::uint64_t foe);

// Notes a rage of foe `foe` against `target`; the list keeps at most 20.
void note_rage(BattleCore& core, std::uint64_t foe, const Who& target);
// Takes the pending rages and announces those still meant (message 530).
void announce_rages(Rules& r, const HpMap& hp, const GoneFlags& foe_gone);

}  // namespace lumo::battle
