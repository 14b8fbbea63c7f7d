// Actions whose effect is a change of state rather than an amount: wards,
// the guard levels, dispelling, calming and provoking; the landing test of a
// resistible action and the rage trigger that rouses a foe against a fighter.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

inline constexpr std::array<std::uint32_t, 4> TENSION_CALM_MESSAGES{383, 384, 385, 601};
// The effect kinds above 0 that `cast_status` plays, as a mask over kinds 0-56.
inline constexpr std::uint64_t STATUS_KINDS = 0x12E000180C90000ULL;

// Whether `cast_status` plays an action of the kind.
bool status_kind(std::uint32_t kind);

// Plays a state-changing action; false (nothing changed) for another kind.
bool cast_status(Rules& r, const Who& actor, const ActionRecord& action, const std::optional<Target>& aim,
                 const HpMap& hp, const GoneFlags& foe_gone);

// Whether a resistible action lands on the target (one draw when resistible).
bool lands(Rules& r, const Who& actor, const ActionRecord& action, const Who& target);

// The rage trigger `trigger` of the foe against the actor: true when the foe now watches it.
bool spell_lands(Rules& r, std::uint64_t foe, std::uint8_t trigger, const Who& actor);

}  // namespace lumo::battle
