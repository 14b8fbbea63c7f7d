// The orders the command menus and the automatic battle give: what the
// automatic battle knows of the party's spells, abilities and items, and
// the order it picks for a fighter.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "runtime/battle/flow/flow_hooks.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

// What the automatic battle needs to know of a spell, an ability or an item's action.
struct SkillInfo {
  std::uint32_t number = 0;
  std::uint32_t mp = 0;
  std::uint8_t effect = 0;  // 1 attacks, 2 heals
  std::uint8_t scope = 0;   // 1 the user, 2 one fighter, 4 one species group, other values all
  std::uint8_t side = 0;    // 1 the foes
  std::uint32_t max_damage = 0;
  friend bool operator==(const SkillInfo&, const SkillInfo&) = default;
};

// What the automatic battle reads of an action record: heals (kinds 2 and
// 26) and damage (kind 1) by their reach, aimed at the foes when the kind
// strikes them, the damage's high end as its worth.
SkillInfo skill_info(const ActionRecord& action);

// The special action of a ready fighter by vocation (above 12 counts as 12).
std::uint32_t ready_action(std::uint32_t vocation);

// The party's spells and abilities by number, and the battle actions of items by item id.
struct SkillBook {
  std::map<std::uint32_t, SkillInfo> spells;
  std::map<std::uint32_t, SkillInfo> abilities;
  std::map<std::uint32_t, SkillInfo> item_actions;
};

// The aim of a forced or special action over the foes `standing`; with
// `strict`, none when it needs a species group and no foe stands.
std::optional<Target> skill_aim_of(const SkillInfo& skill, bool strict, const Core& state,
                                   std::span<const std::uint64_t> standing);

// The order the automatic battle gives `who` (an attack on the first
// standing foe when there is none): the forced action of LUMO_ACTION, a
// ready fighter's special action, an item in stock beyond the `plans`
// already made (with LUMO_AUTO_ITEMS), a heal for the most hurt of `party`,
// the strongest attack spell, else an attack.
Order automatic_order(const BattleCore& core, const BattleHooks& hooks, const SkillBook& skills,
                      std::span<const std::pair<Who, Order>> plans, std::optional<Who> who, std::span<const Who> party,
                      std::span<const std::uint64_t> standing);

}  // namespace lumo::battle
