// Hit-point losses of a turn: the damage message and shown hit points, the
// chance of a hard-hit fighter to become ready, and the fall at 0.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// (lower bound of damage / maximum hit points, chance in percent), from the top.
inline constexpr std::array<std::pair<float, std::int32_t>, 9> READY_CHANCE{{
    {0.9F, 90},
    {0.8F, 90},
    {0.7F, 64},
    {0.6F, 32},
    {0.5F, 16},
    {0.4F, 8},
    {0.3F, 4},
    {0.2F, 2},
    {0.1F, 1},
}};

// The readiness chance in percent for a loss of `share` of the maximum hit points.
std::int32_t ready_chance(float share);

// Takes `amount` from the fighter in `hp` (absent counts as 0) with message
// `message` (4 for a blow below 1). False when the fighter fell.
bool wound(Rules& r, const Who& who, std::int32_t amount, std::uint32_t message, HpMap& hp);
// The fighter becomes ready with the kind of its level (7 to 10), and says so.
void make_ready(Rules& r, const Who& who);
// The fighter falls: its readiness, ailments and tension go.
void fall(Rules& r, const Who& who);
// True (with message 589) when a party fighter's good spirit stops the blow.
bool spirit_stops(Rules& r, const Who& who);

}  // namespace lumo::battle
