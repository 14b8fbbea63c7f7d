// Effect steps that actions share: setting an ailment, the no-effect message,
// a fighter's stance, waking on a hit and the resistance factor.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

namespace ailment {
inline constexpr std::uint8_t SLEEP = 0;
inline constexpr std::uint8_t PARALYSIS = 1;
inline constexpr std::uint8_t CONFUSION = 2;
inline constexpr std::uint8_t POISON = 3;
inline constexpr std::uint8_t VENOM = 4;
}  // namespace ailment

// Sets ailment `kind` (another value counts as sleep) and says its text.
void inflict(Rules& r, const Who& who, std::uint8_t kind);
// Message bases of buff changes by kind, and the turns a changed level lasts.
inline constexpr std::array<std::uint32_t, 3> BUFF_MESSAGE_BASE{71, 58, 76};
inline constexpr std::array<std::uint8_t, 3> BUFF_TURNS{5, 6, 6};

// Moves buff `kind` (0-2) of the fighter by `step`, within -2..2; no change says text 31.
void change_buff(Rules& r, const Who& who, std::size_t kind, std::int32_t step);
// Whether the actor's fizzle ward stops the spell (text 29 with the action's name).
bool sealed(Rules& r, const Who& actor, const ActionRecord& action);
// Text 31, with no actor and no target.
void no_effect(Rules& r);
// 1 for a defending fighter, the stance kind of a stance action, else 0.
std::uint8_t stance(const BattleCore& core, const Who& who);
// A sleeping fighter may wake (below 1.0 for the party, 0.5 for a foe): one draw when asleep.
void wake_on_hit(Rules& r, const Who& who);
// The fighter's resistance byte for element 1-21 in percent (21 bytes for the
// party, 22 for foes; both start at element 1), or none.
std::optional<std::int32_t> resist_byte(const BattleCore& core, const Who& who, std::uint32_t element);
// The resistance as a factor, changed by the element wards; 1.0 where there is none.
float resist_factor(const BattleCore& core, const Who& who, std::uint32_t element);

}  // namespace lumo::battle
