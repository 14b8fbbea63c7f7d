// A party fighter's abilities against foes: the strike list of an action,
// each strike's amount (the action's own range or the fighter's weapon
// strike), family bonus, critical, tension, element, guard and marks, then
// the side effects, drains and the weapon's reactions.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/battle/rules/host.hpp"
#include "runtime/battle/rules/rules.hpp"

namespace lumo::battle {

inline constexpr std::array<float, 5> ABILITY_TENSION_FACTORS{1.0F, 1.5F, 2.5F, 4.0F, 6.0F};
inline constexpr std::array<float, 4> MARK_FACTORS{1.0F, 0.5F, 0.1F, 0.0F};
inline constexpr std::array<float, 5> DIMINISHING_FACTORS{1.0F, 0.8F, 0.6F, 0.4F, 0.2F};
// The action flag of a weapon that strikes twice.
inline constexpr std::uint32_t TWICE_WITH_TWO_STRIKE_WEAPON = 0x100000;

// The foes struck, in order: the aim's foes repeated or picked by the action's pattern.
std::vector<std::uint64_t> strike_list(Rules& r, const Who& actor, const ActionRecord& action,
                                       const std::optional<Target>& aim, const GoneFlags& foe_gone);

// The action's strikes on the foes.
void ability(Rules& r, const Who& actor, const ActionRecord& action, const std::optional<Target>& aim,
             std::int32_t might, HpMap& hp, FoeHp& foe_hp, GoneFlags& foe_gone);

// The actions every battle loads besides the party's abilities, in order.
inline constexpr std::array<std::uint32_t, 19> BUILT_IN_ACTIONS{505, 505, 506, 507, 508, 509, 510, 511, 512, 513,
                                                                514, 527, 516, 517, 522, 523, 524, 525, 530};
// The effects a fighter of vocation 6 or 11 needs, in order.
inline constexpr std::array<std::uint32_t, 7> VOCATION_EFFECTS{297, 297, 294, 294, 295, 295, 296};

// One entry of the skill panel table as the battle reads it.
struct AbilityPanel {
  std::uint32_t skill = 0;  // the ability number, 0 for none
  std::uint32_t panel = 0;
  std::uint32_t value = 0;  // the sort key of the ability lists
};

// Turns a stored game text into the shown one (decoded, cleaned).
using CfgTextReader = std::function<std::string(const formats::cfgbin::Value&)>;
// An action's record by number, none when the cartridge has none.
using ActionReader = std::function<std::optional<ActionRecord>(std::uint32_t)>;

// The ability names of `panel` in the skill-name table ("str_sklc"): of the
// entries holding a number and a text, the texts of those numbered `panel`, in table order.
std::vector<std::string> skill_names(const formats::CfgBin& table, std::uint32_t panel, const CfgTextReader& text);

// What the battle keeps of its party's abilities besides the core.
struct AbilitySetup {
  std::map<std::uint32_t, std::uint32_t> skill_panel;             // ability → panel
  std::map<std::uint32_t, std::vector<std::string>> skill_names;  // panel → ability names
  std::vector<std::uint32_t> effect_actions;                      // actions whose effects are loaded, in order
  std::vector<std::uint32_t> pending_effects;                     // the vocations' effect ids, in order
};

// Fixes the party's usable abilities from one list per party slot (0 the
// hero, k companion k − 1): every action read is kept in the action map; an
// ability stays when its kind is at most 80 and its reach is neither 0 nor 7.
// Abilities the core already holds (`apply_action_hook` run first) follow
// their fighter's list. The panels give the sort keys (first entry kept);
// `names` (the skill-name table, if read) gives each panel's names; the
// built-in actions are loaded last.
AbilitySetup set_abilities(BattleCore& core, const std::vector<std::vector<std::uint32_t>>& lists,
                           std::span<const AbilityPanel> panels, const ActionReader& action,
                           const formats::CfgBin* names, const CfgTextReader& text);

}  // namespace lumo::battle
