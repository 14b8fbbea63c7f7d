// The coups' own effects: the foes swapped by tier (kind 75), fortune (76),
// the party's good spirit (77), magic for everyone (26) and the party's
// healing (67).
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// Percent shares of the outcomes 0-3 by tier.
inline constexpr std::array<std::array<std::uint8_t, 4>, 4> SWAP_TIERS{{
    {100, 0, 0, 0},
    {30, 70, 0, 0},
    {20, 30, 50, 0},
    {0, 20, 30, 50},
}};

// The tier of the party's summed levels: above 200, 120, 60.
std::size_t swap_tier(std::int64_t levels);
// The (species, count) called in by each outcome.
std::vector<std::pair<std::uint32_t, std::size_t>> swap_outcome(std::size_t outcome);

void tiered_strike(Rules& r, const Who& actor, std::uint32_t action, FoeHp& foe_hp, GoneFlags& foe_gone);
void fortune(Rules& r, const Who& actor, std::uint32_t action, const GoneFlags& foe_gone, std::uint8_t lang);
void ward_party(Rules& r, const Who& actor, std::uint32_t action, std::uint32_t party_message, const HpMap& hp);
void restore_mp_all(Rules& r, const HpMap& hp);
void heal_all(Rules& r, HpMap& hp);

}  // namespace lumo::battle
