// The companions' tactics: the order a party fighter without a command gives
// itself, from its spells, coups and abilities, its items, the party's
// health and a rough forecast of the fight. At most one draw a turn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

enum class Tactic : std::uint8_t { Ruthless, Wise, Mixed, HealFirst, NoMagic, FollowOrders };

inline constexpr std::array<std::string_view, 6> TACTIC_LABELS{
    "Sans pitié", "Agir avec sagesse", "Mélange", "Soins avant tout", "Pas de magie", "Suivre les ordres"};
inline constexpr std::array<float, 6> HEAL_THRESHOLDS{0.08F, 0.4F, 0.25F, 0.6F, 0.4F, 0.4F};
inline constexpr std::array<std::uint32_t, 13> UNITY_COUP_OF_VOCATION{517, 517, 525, 530, 523, 524, 522,
                                                                      523, 524, 525, 530, 522, 517};
inline constexpr std::array<std::uint32_t, 4> SWAP_SPECIES{294, 295, 296, 297};

// 0-5 as themselves, anything above as "follow orders".
Tactic tactic_from_byte(std::uint8_t byte);
std::uint8_t tactic_byte(Tactic tactic);
// The tactic of a party fighter: the hero always follows orders.
Tactic tactic_of(const BattleCore& core, const Who& who);

// The special moves a party fighter is offered: its ready coup, the unity coups, then its abilities.
std::vector<ActionRecord> blows(Rules& r, const Who& who);

// The forecast of an attacker's damage on a foe, with or without an action.
float damage_estimate(const BattleCore& core, const Who& attacker, const ActionRecord* action, std::uint64_t foe);
// The summed share of each foe's maximum hit points the action would take, in percent.
float damage_share(const BattleCore& core, const std::vector<std::uint64_t>& targets, const Who& attacker,
                   const ActionRecord* action, const FoeHp& foe_hp);
// The standing foe with the lowest share of its hit points (lowest index on ties), 0 when none stands.
std::uint64_t weakest_foe(const BattleCore& core, const FoeHp& foe_hp, const GoneFlags& foe_gone);
// The standing foes of the foe's group, ascending.
std::vector<std::uint64_t> standing_group(const BattleCore& core, const GoneFlags& foe_gone, std::uint64_t foe);

// The order a fighter chooses by its tactic.
Order tactic_order(Rules& r, const Who& fighter, Tactic tactic, const HpMap& hp, const FoeHp& foe_hp,
                   const GoneFlags& foe_gone);

}  // namespace lumo::battle
