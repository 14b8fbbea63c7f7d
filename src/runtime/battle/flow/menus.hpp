// The rules of the battle's command menus that need no battle: how a spell
// or an ability is aimed by its action record, which spells a battle offers,
// the six menu entries' numbers, and the examine messages of a foe's
// condition. The menus themselves are phases of `Battle` (flow.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/battle/rules/rules.hpp"
#include "runtime/battle/state/status.hpp"

namespace lumo::battle {

// How a chosen spell or ability finds its target: at once on the actor, on
// the whole party or on every foe, or through a choice of one member or one foe.
enum class SkillAim : std::uint8_t { Myself, Friends, AllFoes, PickFriend, PickFoe };

// The aim of an action of kind `kind`, target code `reach`, side code `side` and amount `amount`.
SkillAim skill_aim(std::uint32_t kind, std::uint32_t reach, std::uint32_t side, std::int32_t amount);

// Whether the action is one a battle's spell list shows.
bool battle_spell(const ActionRecord& action);

// Whether an action strikes the foes' side: its side code 1, or, where the
// cartridge's table gives no side code, a kind that strikes foes.
bool strikes_foes(const ActionRecord& action);

// How an item's battle action is aimed: 0 one member, 1 the whole party, 2 one foe, 3 every foe.
std::uint8_t item_aim(const ActionRecord* action);

// The examine message of a foe by its tension, buffs and ailments; none when plain.
std::optional<std::uint32_t> condition_message(std::uint8_t tension, const Buffs* buffs, const Ailments* ailments);

// Menu text numbers and French fallbacks.
struct MenuLabel {
  std::uint32_t number;
  std::string_view fallback;
};
inline constexpr std::array<MenuLabel, 4> TOP_LABELS{
    {{30000, "Combattre"}, {30001, "Fuir"}, {30002, "Examiner"}, {30003, "Tactiques"}}};
inline constexpr std::array<MenuLabel, 3> TACTICS_LABELS{
    {{30010, "Tactiques"}, {30011, "Équipement"}, {30012, "Alignement"}}};
inline constexpr std::array<MenuLabel, 5> COMMAND_LABELS{
    {{30004, "Attaquer"}, {30005, "Sorts"}, {30007, "Aptitudes"}, {30006, "Défense"}, {30008, "Objets"}}};
inline constexpr MenuLabel WHOLE_PARTY_LABEL{30013, "Toute l'équipe"};
inline constexpr std::uint32_t FIRST_TACTIC_LABEL = 30014;
inline constexpr MenuLabel FRONT_LABEL{30033, "Avant"};
inline constexpr MenuLabel BACK_LABEL{30034, "Arrière"};

// Command entries.
inline constexpr std::size_t ATTACK_ENTRY = 0;
inline constexpr std::size_t SPELLS_ENTRY = 1;
inline constexpr std::size_t ABILITIES_ENTRY = 2;
inline constexpr std::size_t DEFEND_ENTRY = 3;
inline constexpr std::size_t ITEMS_ENTRY = 4;

// Texts of the menus' own messages (menu texts) and the pause that ends each change.
inline constexpr std::uint32_t NO_COMPANION_TEXT = 30026;
inline constexpr std::uint32_t NOTHING_TO_CHANGE_TEXT = 35;
inline constexpr float MENU_PAUSE = 0.6F;
inline constexpr float EXAMINE_PAUSE = 0.8F;
// Weapon kinds a member can hold.
inline constexpr std::uint8_t WEAPON_KINDS = 12;

}  // namespace lumo::battle
