// Effect steps that several kinds of action share: buff actions, wards of
// support actions, cures and inflictions, giving hit or magic points to
// another fighter, the healing amount, and the foe's rage event.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// The party fighter an order names as its friend n: 0 the hero, n the companion n − 1.
Who friend_of(std::uint8_t n);
// The standing foes of the group that the aim names by one of its foes
// (every standing foe without one), ascending.
std::vector<std::uint64_t> group_of(const BattleCore& core, const GoneFlags& foe_gone,
                                    std::optional<std::uint32_t> foe);
std::vector<Who> as_foes(const std::vector<std::uint64_t>& foes);

// The buff actions (kinds 3, 4, 5): one level of attack, defence or agility
// moved by the action's step on the targets it reaches.
void buff_action(Rules& r, const Who& actor, const ActionRecord& action, const std::optional<Target>& aim,
                 const std::vector<Who>& party, const std::vector<std::uint64_t>& foes);

// The wards of support actions (kinds 39, 46, 48, 64, 65) on each (target, living).
void raise_wards(Rules& r, const ActionRecord& action, const std::vector<std::pair<Who, bool>>& targets);

// Cures (kinds 7, 9, 18, 20) on the party and inflictions (8, 21) on foes.
void cure(Rules& r, const Who& actor, const ActionRecord& action, const std::optional<Target>& aim, HpMap& hp,
          const std::vector<Who>& party, const GoneFlags& foe_gone);

// Moves hit points (kind 14) or magic points (kind 13) from giver to receiver.
void transfer(Rules& r, const Who& giver, const Who& receiver, const ActionRecord& action, std::int32_t amount,
              HpMap& hp);

// The base amount of a healing action for the stat value.
std::int32_t party_amount(const ActionRecord& action, std::int32_t stat);
// One target's healing: one draw, the spread around the amount, 0 to the cap.
std::int32_t spread_amount(Draws& draws, const ActionRecord& action, std::int32_t amount);

// The foe's rage against the fighter watching it is recorded for announcement.
void raise_rage_event(Rules& r, std::uint64_t foe);

}  // namespace lumo::battle
