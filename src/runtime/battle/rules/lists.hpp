// Small list builders of a turn: the order of learned abilities, the fighters
// holding buffs, the standing foes, the earners of a victory, the targets of a
// foe's ailment action, and the victory line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/battle/rules/rage.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// Whether ability a sorts before b by the battle's sort keys (no key sorts last;
// with no keys at all nothing moves).
bool ability_order_less(const BattleCore& core, std::uint32_t a, std::uint32_t b);

// A generic noun: name and plural with their article tags resolved, the texts
// kept as its forms, count 1 and exactly `flags` as its flag byte.
Noun common_noun(std::string_view name, std::string_view plural, std::uint8_t flags,
                 const std::array<std::string_view, 4>& articles);

// Every fighter with a buffs entry, in the map's (fixed) order.
std::vector<Who> buff_holders(const BattleCore& core);
// The indices of the foes that have not left, ascending.
std::vector<std::uint64_t> standing_foes(const GoneFlags& foe_gone);

// (earns, level) per party slot, hero first, then companions 0 to slots − 2.
std::vector<std::pair<bool, std::uint32_t>> earners(const BattleCore& core, std::size_t slots, const HpMap& hp);

std::vector<Who> single_target_list(const std::optional<Who>& target);
// Per target: whether `hp` holds it above 0.
std::vector<bool> standing_flags(const std::vector<Who>& targets, const HpMap& hp);
std::vector<std::pair<Who, bool>> pair_targets(std::vector<Who> targets, std::vector<bool> flags);

// The victory line (result text 1) when at least two foes took part and one
// fell; named by the common species, else "monstres" in language `lang`.
void say_victory_line(Rules& r, const std::vector<std::int32_t>& foe_hp, std::uint8_t lang);

}  // namespace lumo::battle
