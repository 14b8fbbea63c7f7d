// Field-menu snapshots made in code.
//
//   MenuData d = menu_fixture();            // two members, a small bag, every label
//   MenuData big = menu_fixture_sized(4, 300, 100);
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "runtime/input/input.hpp"
#include "runtime/party/menu/field_menu.hpp"
#include "runtime/party/menu/menu_data.hpp"

namespace lumo::test {

// Item ids of the fixture.
inline constexpr std::uint32_t HERB = 10;     // common, 3 in the bag, 1 in the hero's pocket
inline constexpr std::uint32_t STAFF = 100;   // weapon worn by the hero: attack 5
inline constexpr std::uint32_t SWORD = 101;   // weapon in the bag: attack 10, both may wear it
inline constexpr std::uint32_t DAGGER = 102;  // weapon in the bag: attack 2, only the companion
inline constexpr std::uint32_t AMULET = 500;  // important item
inline constexpr std::uint32_t SHIELD = 110;  // shield in the bag: defense 4, the hero only

// The hero "Eliot" (HP 50/60, MP 5/20, attack 30, defense 20; spells Zoom
// (1 MP), Soin (3 MP, one member), Vocation (215, 2 MP), Grand (99 MP)) and
// "Mia" (eight items in her pocket, no spells); a bag of herbs, the chimaera
// wing, holy water, the sword, the dagger, the shield and the amulet; two
// treasure maps, the second followed; no zoom place.
party::MenuData menu_fixture();
// `members` members, `pairs` bag pairs of which `candidates` are weapons.
party::MenuData menu_fixture_sized(std::size_t members, std::size_t pairs, std::size_t candidates);

// One frame for each letter of `keys`: U D L R up down left right, C confirm,
// X cancel, S start, M menu, P map, N run; "." is a frame without keys.
// Gives every frame's answer.
std::vector<party::MenuUpdate> drive(party::FieldMenu& menu, const party::MenuData& data, std::string_view keys);
input::Input frame(std::string_view keys);

}  // namespace lumo::test
